#!/usr/bin/env python3
"""The local HTTP and HTTPS server of the network tests.

Listens on 127.0.0.1 only, on free ports, and prints "ports HTTP HTTPS" once
both listen (HTTPS only with --cert and --key). Runs until stdin closes or it
is killed. Paths:
  /hello                 "hello world" as text/plain
  /latin1                ISO-8859-1 text named in the Content-Type
  /html-meta             text/html with no charset, a meta charset of windows-1252
  /html-equiv            text/html with the charset in a http-equiv meta tag
  /html-plain            text/html with no declaration (UTF-8 bytes)
  /xml                   application/xml declaring ISO-8859-1
  /json                  application/json with no charset
  /unknown-charset       text/plain naming a charset no system knows
  /bad-utf8              text/plain whose bytes are not UTF-8
  /binary                image/png: the bytes 0..255
  /redirect              302 to /hello
  /redirect/N?to=URL     status N to URL (a path or a full URL; default /echo), its own body "moved"
  /loop                  302 to itself
  /not-http              a reply that is not HTTP (an SSH banner), then the connection closes
  /status/N              status N with the body "status N"
  /stall                 10 bytes, then nothing for 60 s
  /slow                  20 pieces of 100 bytes, one every 0.3 s
  /chunked?n=N&delay=S   N chunks of 1000 bytes, one every S seconds
  /large?size=N          N bytes (a repeating pattern), with Content-Length
  /never                 reads the request and never answers
  /echo                  "METHOD PATH", the request headers, an empty line, the body
  /file/NAME             the file NAME of --dir (404 when missing)
"""
import argparse
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlparse, parse_qs

PATTERN = bytes(range(256)) * 16


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    directory = "."

    def log_message(self, *args):
        pass

    def send(self, status, body, content_type="text/plain", headers=()):
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().strip(), 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or 0)
        return self.rfile.read(length) if length else b""

    def handle_any(self):
        url = urlparse(self.path)
        query = parse_qs(url.query)
        path = url.path
        body = self.read_body()
        if path == "/hello":
            self.send(200, b"hello world")
        elif path == "/latin1":
            self.send(200, "café crème".encode("latin-1"), "text/plain; charset=ISO-8859-1")
        elif path == "/html-meta":
            page = '<html><head><meta charset="windows-1252"></head><body>price: \x80 5</body></html>'
            self.send(200, page.encode("latin-1"), "text/html")
        elif path == "/html-equiv":
            page = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=ISO-8859-1">'
                    '</head><body>na\xefve</body></html>')
            self.send(200, page.encode("latin-1"), "text/html")
        elif path == "/html-plain":
            self.send(200, "<html><body>naïve</body></html>".encode("utf-8"), "text/html")
        elif path == "/xml":
            doc = "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xe9t\xe9</a>"
            self.send(200, doc.encode("latin-1"), "application/xml")
        elif path == "/json":
            self.send(200, '{"word":"süß"}'.encode("utf-8"), "application/json")
        elif path == "/unknown-charset":
            self.send(200, "plain ünïcode".encode("utf-8"), "text/plain; charset=x-no-such-charset")
        elif path == "/bad-utf8":
            self.send(200, b"\xff\xfe\xfa not utf-8", "text/plain")
        elif path == "/binary":
            self.send(200, bytes(range(256)), "image/png")
        elif path == "/redirect":
            self.send(302, b"moved", "text/plain", [("Location", "/hello")])
        elif path.startswith("/redirect/"):
            code = int(path[len("/redirect/"):])
            self.send(code, b"moved", "text/plain", [("Location", query.get("to", ["/echo"])[0])])
        elif path == "/not-http":
            self.wfile.write(b"SSH-2.0-OpenSSH_9.2\r\n")
            self.close_connection = True
        elif path == "/loop":
            self.send(302, b"moved", "text/plain", [("Location", "/loop")])
        elif path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self.send(code, ("status %d" % code).encode(), "text/plain")
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "1000")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            time.sleep(60)
        elif path == "/slow":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "2000")
            self.send_header("Connection", "close")
            self.end_headers()
            for _ in range(20):
                self.wfile.write(b"s" * 100)
                self.wfile.flush()
                time.sleep(0.3)
        elif path == "/chunked":
            count = int(query.get("n", ["5"])[0])
            delay = float(query.get("delay", ["0.5"])[0])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            for _ in range(count):
                self.wfile.write(b"3e8\r\n" + b"c" * 1000 + b"\r\n")
                self.wfile.flush()
                time.sleep(delay)
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/large":
            size = int(query.get("size", ["65536"])[0])
            data = (PATTERN * (size // len(PATTERN) + 1))[:size]
            self.send(200, data, "application/octet-stream")
        elif path == "/never":
            time.sleep(60)
        elif path == "/echo":
            lines = ["%s %s" % (self.command, self.path)]
            lines += ["%s: %s" % (k, v) for k, v in self.headers.items()]
            self.send(200, "\n".join(lines).encode("utf-8") + b"\n\n" + body, "application/octet-stream")
        elif path.startswith("/file/"):
            name = os.path.basename(path[len("/file/"):])
            try:
                with open(os.path.join(self.directory, name), "rb") as f:
                    data = f.read()
            except OSError:
                self.send(404, b"no such file")
                return
            self.send(200, data, "application/octet-stream")
        else:
            self.send(404, b"not found")

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = do_HEAD = do_PROPFIND = handle_any


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 256  # many clients connect at once in the benchmark


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--dir", default=".")
    args = parser.parse_args()
    Handler.directory = args.dir

    http = Server(("127.0.0.1", 0), Handler)
    servers = [http]
    https_port = 0
    if args.cert and args.key:
        https = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        https.socket = context.wrap_socket(https.socket, server_side=True)
        https_port = https.server_address[1]
        servers.append(https)
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ports %d %d" % (http.server_address[1], https_port), flush=True)
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
