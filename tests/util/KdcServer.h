#pragma once

#include "tests/util/ProcessRunner.h"
#include "tests/util/TempDir.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qmtest
{

// One private MIT Kerberos KDC with a realm of its own in a fresh temporary
// directory, run through tools/kdc/kdc-instance on 127.0.0.1. The destructor
// stops it and removes the directory; should the test process die first, the
// script's watchdog does both. Principal names without a realm are in Realm().
// Not thread-safe: drive it from one thread.
class KdcServer final
{
public:
    KdcServer();
    ~KdcServer();
    KdcServer(const KdcServer&) = delete;
    KdcServer& operator=(const KdcServer&) = delete;

    // Creates the realm and starts the KDC. False with a reason in LastError().
    [[nodiscard]] bool Start(const std::string& realm = "CORP.EXAMPLE.TEST");
    // Stops the KDC if it runs and starts it again on the same port with the
    // same principals, its clock `clockOffset` ahead of the machine's (negative:
    // behind).
    [[nodiscard]] bool Restart(std::chrono::seconds clockOffset = std::chrono::seconds(0));
    void Stop();

    [[nodiscard]] bool AddPrincipal(const std::string& name, const std::string& password);
    [[nodiscard]] bool SetPassword(const std::string& name, const std::string& password);
    [[nodiscard]] bool Disable(const std::string& name);        // no tickets any more
    [[nodiscard]] bool ExpirePassword(const std::string& name); // expired a day ago
    [[nodiscard]] bool Delete(const std::string& name);
    // Writes the principals' current keys to the keytab at `path` (added to it if
    // it exists); their passwords stay valid.
    [[nodiscard]] bool ExportKeytab(const std::vector<std::string>& principals,
                                    const std::string& path);
    // Any other kadmin.local query, e.g. "addprinc -randkey ldap/host" or a ktadd
    // that gives new keys; values with spaces in double quotes, a quote doubled.
    [[nodiscard]] bool Kadmin(const std::string& query);

    // kinit with the password on standard input, the ticket going to `ccache`
    // (e.g. FILE:/path), through ClientConfig(). The result carries kinit's
    // message on failure.
    [[nodiscard]] ProcessResult Kinit(const std::string& principal, const std::string& password,
                                      const std::string& ccache,
                                      std::chrono::seconds lifetime = std::chrono::hours(10)) const;

    [[nodiscard]] int Port() const { return m_port; }
    [[nodiscard]] int Pid() const { return m_pid; } // 0 when not running
    [[nodiscard]] std::string Realm() const { return m_realm; }
    [[nodiscard]] std::string Dir() const;
    // krb5.conf for clients: this realm's KDC, no DNS, no host name
    // canonicalisation, kdc_timesync = 0 (so a clock skew is seen, not corrected).
    [[nodiscard]] std::string ClientConfig() const;
    // KRB5_CONFIG=ClientConfig() for child processes.
    [[nodiscard]] std::vector<std::string> ClientEnvironment() const;

    [[nodiscard]] std::string LastError() const { return m_lastError; }

private:
    bool RunScript(const std::vector<std::string>& args, int timeoutMs);
    bool StartInstance(const std::vector<std::string>& extraArgs);

    std::unique_ptr<TempDir> m_dir;
    std::string m_realm;
    int m_port = 0;
    int m_pid = 0;
    std::string m_lastError;
};

// Path of tools/kdc/kdc-instance, found as FixtureScript() is.
[[nodiscard]] std::string KdcFixtureScript();

} // namespace qmtest
