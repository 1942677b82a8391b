#include "tests/util/KdcServer.h"

#include "tests/util/FixtureScript.h"
#include "tests/util/SlapdServer.h"

#include <csignal>
#include <fstream>
#include <unistd.h>

namespace qmtest
{
namespace
{

constexpr int kInitTimeoutMs = 60000;
constexpr int kStartTimeoutMs = 30000;
constexpr int kStopTimeoutMs = 30000;
constexpr int kKadminTimeoutMs = 30000;

// kadmin's own quoting: double quotes around, a double quote inside doubled.
std::string Quoted(const std::string& value)
{
    std::string out = "\"";
    for (char c : value)
    {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string KdcFixtureScript()
{
    return FixtureSourceDir() + "/tools/kdc/kdc-instance";
}

KdcServer::KdcServer() = default;

KdcServer::~KdcServer()
{
    Stop();
    m_dir.reset();
}

std::string KdcServer::Dir() const
{
    return m_dir ? m_dir->Path() : std::string();
}

std::string KdcServer::ClientConfig() const
{
    return m_dir ? m_dir->Path() + "/krb5.conf" : std::string();
}

std::vector<std::string> KdcServer::ClientEnvironment() const
{
    return {"KRB5_CONFIG=" + ClientConfig()};
}

bool KdcServer::RunScript(const std::vector<std::string>& args, int timeoutMs)
{
    std::string error = RunFixtureScript(KdcFixtureScript(), args, {}, timeoutMs);
    if (error.empty())
        return true;
    m_lastError = error;
    return false;
}

bool KdcServer::Start(const std::string& realm)
{
    if (m_dir)
    {
        m_lastError = "already started";
        return false;
    }
    auto dir = std::make_unique<TempDir>("qm-kdc-");
    if (!dir->Valid())
    {
        m_lastError = "cannot make a temporary directory: " + dir->Error();
        return false;
    }
    m_dir = std::move(dir);
    m_realm = realm;
    if (!RunScript({"init", Dir(), "--realm", realm}, kInitTimeoutMs) || !StartInstance({}))
    {
        m_dir.reset();
        return false;
    }
    return true;
}

bool KdcServer::Restart(std::chrono::seconds clockOffset)
{
    if (!m_dir)
    {
        m_lastError = "not started";
        return false;
    }
    Stop();
    return StartInstance(
        {"--port", std::to_string(m_port), "--clock-offset", std::to_string(clockOffset.count())});
}

bool KdcServer::StartInstance(const std::vector<std::string>& extraArgs)
{
    // The watchdog (--owner) stops the KDC and removes the directory should this
    // process end without running our destructor.
    std::vector<std::string> args{"start", Dir(), "--owner", std::to_string(::getpid()),
                                  "--cleanup"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    if (!RunScript(args, kStartTimeoutMs))
        return false;
    m_port = ReadNumberFile(Dir() + "/port");
    m_pid = ReadNumberFile(Dir() + "/pid");
    if (m_port > 0 && m_pid > 0)
        return true;
    m_lastError = "kdc-instance start left incomplete files in " + Dir();
    return false;
}

void KdcServer::Stop()
{
    if (!m_dir || m_pid == 0)
        return;
    if (!RunScript({"stop", Dir()}, kStopTimeoutMs))
        ::kill(m_pid, SIGKILL);
    m_pid = 0;
}

bool KdcServer::Kadmin(const std::string& query)
{
    if (!m_dir)
    {
        m_lastError = "not started";
        return false;
    }
    return RunScript({"kadmin", Dir(), query}, kKadminTimeoutMs);
}

bool KdcServer::AddPrincipal(const std::string& name, const std::string& password)
{
    return Kadmin("addprinc -pw " + Quoted(password) + " " + Quoted(name));
}

bool KdcServer::SetPassword(const std::string& name, const std::string& password)
{
    return Kadmin("cpw -pw " + Quoted(password) + " " + Quoted(name));
}

bool KdcServer::Disable(const std::string& name)
{
    return Kadmin("modprinc -allow_tix " + Quoted(name));
}

bool KdcServer::ExpirePassword(const std::string& name)
{
    // The KDC refuses only once its clock is past the expiry: "now" would still
    // work within the same second, or on a KDC whose clock runs behind.
    return Kadmin("modprinc -pwexpire \"1 day ago\" " + Quoted(name));
}

bool KdcServer::Delete(const std::string& name)
{
    return Kadmin("delprinc -force " + Quoted(name));
}

bool KdcServer::ExportKeytab(const std::vector<std::string>& principals, const std::string& path)
{
    std::string query = "ktadd -k " + Quoted(path) + " -norandkey";
    for (const auto& principal : principals)
        query += " " + Quoted(principal);
    return Kadmin(query);
}

ProcessResult KdcServer::Kinit(const std::string& principal, const std::string& password,
                               const std::string& ccache, std::chrono::seconds lifetime) const
{
    ProcessOptions options;
    options.input = password + "\n";
    options.environment = ClientEnvironment();
    return RunProcess(
        {"kinit", "-l", std::to_string(lifetime.count()) + "s", "-c", ccache, principal}, options);
}

} // namespace qmtest
