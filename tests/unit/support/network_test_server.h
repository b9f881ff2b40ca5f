// The local HTTP and HTTPS server of the network tests (tests/network/
// test_server.py): started on 127.0.0.1 with free ports, with a self-signed
// certificate made by openssl for the name localhost only, and stopped when
// the object goes.
#pragma once

#include <string>

class NetworkTestServer {
public:
    NetworkTestServer();
    ~NetworkTestServer();

    NetworkTestServer(const NetworkTestServer&) = delete;
    NetworkTestServer& operator=(const NetworkTestServer&) = delete;

    // False (with the reason in error) when the server did not start.
    bool Start(std::string& error);

    int HttpPort() const { return fHttpPort; }
    int HttpsPort() const { return fHttpsPort; }
    std::string HttpURL() const { return "http://127.0.0.1:" + std::to_string(fHttpPort); }
    std::string HttpsURL() const { return "https://127.0.0.1:" + std::to_string(fHttpsPort); }
    // The certificate to trust (SSL_CERT_FILE) and the folder /file/ serves.
    const std::string& CertificatePath() const { return fCertificate; }
    const std::string& Directory() const { return fDirectory; }

private:
    std::string fDirectory;
    std::string fCertificate;
    int fPid;
    int fInput;
    int fHttpPort;
    int fHttpsPort;
};
