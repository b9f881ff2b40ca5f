/*
 * Runs a Python server as a child process tied to the object's lifetime. Start() makes a temporary
 * folder with a key and certificate, forks the server with pipes on its standard input and output,
 * and learns both ports from the first line it prints. The destructor stops the child and deletes
 * the folder, also after a Start() that failed midway.
 */
#include "network_test_server.h"

#include "Vex_FileUtils.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

NetworkTestServer::NetworkTestServer() : fPid(-1), fInput(-1), fHttpPort(0), fHttpsPort(0) {}

NetworkTestServer::~NetworkTestServer()
{
    if (fInput >= 0) {
        close(fInput);
    }
    if (fPid > 0) {
        kill(fPid, SIGTERM);
        // Waiting reaps the child and ensures it is gone before its folder is deleted.
        waitpid(fPid, nullptr, 0);
    }
    if (!fDirectory.empty()) {
        Vex_DeleteDirectory(fDirectory.c_str());
    }
}

bool NetworkTestServer::Start(std::string& error)
{
    char pattern[] = "/tmp/psnetwork-XXXXXX";
    if (!mkdtemp(pattern)) {
        error = "no temporary folder";
        return false;
    }
    fDirectory = pattern;
    fCertificate = fDirectory + "/cert.pem";
    const std::string key = fDirectory + "/key.pem";
    const std::string openssl = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
                                "-addext subjectAltName=DNS:localhost -keyout '" +
                                key + "' -out '" + fCertificate + "' >/dev/null 2>&1";
    if (std::system(openssl.c_str()) != 0) {
        error = "openssl could not make the certificate";
        return false;
    }

    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        error = "no pipe";
        return false;
    }
    const std::string script = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/network/test_server.py";
    fPid = fork();
    if (fPid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execlp("python3", "python3", script.c_str(), "--cert", fCertificate.c_str(), "--key", key.c_str(), "--dir",
               fDirectory.c_str(), (char*)nullptr);
        // Reached only when python3 cannot be executed; _exit skips the exit handlers and buffered
        // output copied from the parent.
        _exit(127);
    }
    close(in[0]);
    // With the parent's write end closed, fgets sees end of file if the child dies before
    // printing, instead of blocking forever.
    close(out[1]);
    fInput = in[1];
    FILE* reader = fdopen(out[0], "r");
    char line[128] = {0};
    const bool read = reader && fgets(line, sizeof line, reader);
    if (reader) {
        fclose(reader);
    }
    // "ports 8080 8443" would pass; a missing or zero port counts as a failed start.
    if (!read || std::sscanf(line, "ports %d %d", &fHttpPort, &fHttpsPort) != 2 || fHttpPort <= 0 ||
        fHttpsPort <= 0) {
        error = "the server did not start (python3 " + script + ")";
        return false;
    }
    return true;
}
