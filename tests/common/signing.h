// Signs programs as a vendor does, with a throw-away certificate: a key and a
// certificate made by openssl, and osslsigncode (Debian packages that
// scripts/setup-deps installs). A test that signs fails when they are missing.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

class ThrowAwaySigner {
public:
    // Makes the key and the certificate in folder; ok() tells whether it could.
    explicit ThrowAwaySigner(const std::string& folder) : folder_(folder)
    {
        ok_ = run("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=Test -days 2 -keyout " + quoted(key()) +
                  " -out " + quoted(certificate()));
    }

    bool ok() const { return ok_; }
    // What the last command printed.
    const std::string& log() const { return log_; }

    // Signs in into out.
    bool sign(const std::string& in, const std::string& out)
    {
        return run("osslsigncode sign -certs " + quoted(certificate()) + " -key " + quoted(key()) + " -in " +
                   quoted(in) + " -out " + quoted(out));
    }

    // Checks the signature with the throw-away certificate as the trusted root.
    bool verify(const std::string& file)
    {
        return run("osslsigncode verify -CAfile " + quoted(certificate()) + " -in " + quoted(file));
    }

private:
    std::string key() const { return folder_ + "/signing-key.pem"; }
    std::string certificate() const { return folder_ + "/signing-certificate.pem"; }

    static std::string quoted(const std::string& path) { return "'" + path + "'"; }

    bool run(const std::string& command)
    {
        const std::string log_path = folder_ + "/signing.log";
        bool succeeded = std::system((command + " >" + quoted(log_path) + " 2>&1").c_str()) == 0;
        std::ifstream in(log_path, std::ios::binary);
        log_ = command + "\n" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return succeeded;
    }

    std::string folder_;
    std::string log_;
    bool ok_ = false;
};
