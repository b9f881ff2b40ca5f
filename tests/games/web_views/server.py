#!/usr/bin/env python3
"""The pages of the web view game, on 127.0.0.1 only.

Prints "ports HTTP CLOSED" once it listens (CLOSED: a port nothing listens
on), then serves until killed. Paths:
  /page/N        a page saying N
  /click/N       a page that clicks its own link to /page/N once loaded
  /script/N      a page whose script goes to /page/N once loaded
  /chain         a page whose script goes to /click/5 once loaded
  /setcookie     sets the cookie "kept=yes"
  /check         a page whose script goes to /has or /none (does the
                 request carry the cookie?)
  /popup         a page that clicks its link to /page/9 once loaded
"""
import socket
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ONLOAD = "<script>window.onload = function () { setTimeout(function () { %s }, 50); };</script>"


def page(body, script=""):
    return ("<!DOCTYPE html><html><head><title>t</title>%s</head><body>%s</body></html>"
            % (ONLOAD % script if script else "", body)).encode()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, body, headers=()):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?")[0]
        parts = path.strip("/").split("/")
        if parts[0] == "page":
            self.send(page("page " + parts[-1]))
        elif parts[0] == "click":
            self.send(page('<a id="a" href="/page/%s">next</a>' % parts[-1],
                           "document.getElementById('a').click();"))
        elif parts[0] == "script":
            self.send(page("script", "location.href = '/page/%s';" % parts[-1]))
        elif parts[0] == "chain":
            self.send(page("chain", "location.href = '/click/5';"))
        elif parts[0] == "setcookie":
            self.send(page("cookie set"), [("Set-Cookie", "kept=yes; Path=/; Max-Age=3600")])
        elif parts[0] == "check":
            has = "kept=yes" in self.headers.get("Cookie", "")
            self.send(page("check", "location.href = '/%s';" % ("has" if has else "none")))
        elif parts[0] in ("has", "none"):
            self.send(page(parts[0]))
        elif parts[0] == "popup":
            self.send(page('<a id="a" href="/page/9">next</a>', "document.getElementById('a').click();"))
        else:
            self.send_error(404)


def main():
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    closed_port = closed.getsockname()[1]
    closed.close()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("ports %d %d" % (server.server_address[1], closed_port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
