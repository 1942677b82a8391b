#include "cli/ReportOptions.h"

#include "platform/base/CodePage.h"
#include "res/ProductInfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Longest password file read; a password is one short line.
constexpr size_t kMaxPasswordFile = 4096;

// Arguments are taken as UTF-8 whatever the locale: under cron the locale is 7-bit.
CString FromArgument(const std::string& text)
{
    return CString(winplat::AnsiToWide(text, CP_UTF8).c_str());
}

// Overwrites a copy of the password before its memory goes back: a core dump or a later
// allocation must not find it.
template <class Text> void Wipe(Text& text)
{
    ::explicit_bzero(text.data(), (text.capacity() + 1) * sizeof(typename Text::value_type));
    text.clear();
}

// The password from its UTF-8 bytes; the wide copy made on the way is wiped.
CString PasswordFrom(const std::string& text)
{
    std::u16string wide = winplat::AnsiToWide(text, CP_UTF8);
    CString strPassword(wide.c_str());
    Wipe(wide);
    return strPassword;
}

std::string Describe(int error)
{
    return std::strerror(error);
}

// "--name=value" or "--name value"; false when the option takes no value or it is missing.
bool TakeValue(int argc, char** argv, int& i, const std::string& arg, size_t nameLength,
               std::string& value)
{
    if (arg.size() > nameLength && arg[nameLength] == '=')
    {
        value = arg.substr(nameLength + 1);
        return true;
    }
    if (i + 1 >= argc)
        return false;
    value = argv[++i];
    return true;
}

} // namespace

std::string ReadPasswordFile(const std::string& path, CString& strPassword)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "cannot open the password file " + path + ": " + Describe(errno);
    struct stat st = {};
    std::string error;
    if (::fstat(fd, &st) != 0)
        error = "cannot read the password file " + path + ": " + Describe(errno);
    else if (!S_ISREG(st.st_mode))
        error = "the password file " + path + " is not a regular file";
    else if (st.st_uid != ::geteuid() && st.st_uid != 0)
        // As ssh does for its keys: whoever owns the file can change the password it holds.
        error = "the password file " + path + " belongs to another account (user id " +
                std::to_string(st.st_uid) +
                "); refused (it must belong to the account that runs the scan, or to root)";
    else if (st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH))
        error = "the password file " + path +
                " can be read or written by its group or by others; refused (make it private: "
                "chmod 600 " +
                path + ")";
    std::string text;
    // Room for the whole file at once: a growing string would leave copies behind.
    text.reserve(kMaxPasswordFile + 512);
    char buffer[512];
    if (error.empty())
    {
        for (;;)
        {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                error = "cannot read the password file " + path + ": " + Describe(errno);
                break;
            }
            if (n == 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
            if (text.size() > kMaxPasswordFile)
            {
                error = "the password file " + path + " is too large for a password";
                break;
            }
        }
    }
    ::close(fd);
    ::explicit_bzero(buffer, sizeof buffer);

    // The first line is the password; its line end is not part of it.
    const size_t end = text.find('\n');
    const size_t length = end != std::string::npos ? end : text.size();
    const size_t cut = length > 0 && text[length - 1] == '\r' ? length - 1 : length;
    if (error.empty() && cut == 0)
        error = "the password file " + path + " holds no password on its first line";
    if (error.empty())
    {
        text.resize(cut); // in place: the capacity, wiped below, stays the same
        strPassword = PasswordFrom(text);
    }
    Wipe(text);
    return error;
}

namespace
{
// Digits only: "+8", " 8" or "8x" are typing errors, not eight.
bool ParseParallel(const std::string& value, int& nParallel)
{
    if (value.empty() || value.size() > 2 ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::stoi(value);
    if (n < 1 || n > 64)
        return false;
    nParallel = n;
    return true;
}
} // namespace

namespace
{

// The options, with the password the environment held (empty: none).
std::string ParseWithEnvironment(int argc, char** argv, CReportOptions& options,
                                 const std::string& fromEnv)
{
    options = CReportOptions();
    bool haveReport = false, haveServer = false, haveUser = false, haveProfile = false,
         haveFile = false, haveParallel = false;
    struct ValueOption
    {
        const char* name;
        bool* seen;
    };
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            options.bHelp = true;
            return {};
        }
        if (arg == "--kerberos")
        {
            if (options.bKerberos)
                return "--kerberos is given more than once";
            options.bKerberos = true;
            continue;
        }
        if (arg.rfind("--password", 0) == 0 && arg.rfind("--password-file", 0) != 0)
            return "a password is never taken from the command line, where other users can read "
                   "it: use --password-file FILE or the environment variable QUILLMERE_PASSWORD";

        const ValueOption table[] = {{"--report", &haveReport},      {"--server", &haveServer},
                                     {"--user", &haveUser},          {"--profile", &haveProfile},
                                     {"--password-file", &haveFile}, {"--parallel", &haveParallel}};
        const ValueOption* match = nullptr;
        for (const ValueOption& o : table)
        {
            const size_t n = std::strlen(o.name);
            if (arg.compare(0, n, o.name) == 0 && (arg.size() == n || arg[n] == '='))
                match = &o;
        }
        if (match == nullptr)
        {
            if (arg.empty() || arg[0] != '-')
                return "unexpected argument '" + arg + "'";
            return "unknown option '" + arg + "'";
        }
        const std::string name = match->name;
        if (*match->seen)
            return name + " is given more than once";
        std::string value;
        if (!TakeValue(argc, argv, i, arg, name.size(), value))
            return name + " needs a value";
        if (value.empty())
            return name + " needs a value";
        *match->seen = true;
        if (name == "--report")
            options.strReportDir = value;
        else if (name == "--server")
            options.strServer = FromArgument(value);
        else if (name == "--user")
            options.strUser = FromArgument(value);
        else if (name == "--profile")
            options.strProfile = FromArgument(value);
        else if (name == "--parallel")
        {
            if (!ParseParallel(value, options.nParallel))
                return "--parallel takes a number from 1 to 64, not '" + value + "'";
        }
        else
            options.strPasswordFile = value;
    }

    if (!haveReport)
        return "--report DIR is missing: the folder that receives the three reports";
    if (!haveServer)
        return "--server NAME is missing: the Exchange server";
    if (!haveUser)
        return "--user DOMAIN\\account is missing";
    if (options.strUser.Find(_T('\\')) < 0)
        return "--user must have the form DOMAIN\\account";

    if (options.bKerberos)
        return haveFile ? "--kerberos reads no password: leave out --password-file" : "";
    // The password: the file named on the command line, else the environment.
    if (haveFile)
        return ReadPasswordFile(options.strPasswordFile, options.strPassword);
    if (fromEnv.empty())
        return "no password: give --password-file FILE, or set QUILLMERE_PASSWORD";
    options.strPassword = PasswordFrom(fromEnv);
    return {};
}

} // namespace

std::string ParseReportOptions(int argc, char** argv, CReportOptions& options)
{
    // Whatever the options, the password leaves the environment, and its text is overwritten
    // where the environment kept it (the process's own memory, which /proc shows too).
    std::string fromEnv;
    if (char* env = std::getenv("QUILLMERE_PASSWORD"); env != nullptr)
    {
        fromEnv.reserve(std::strlen(env));
        fromEnv = env;
        ::explicit_bzero(env, std::strlen(env));
        ::unsetenv("QUILLMERE_PASSWORD"); // nothing started later inherits it
    }
    std::string problem = ParseWithEnvironment(argc, argv, options, fromEnv);
    Wipe(fromEnv);
    return problem;
}

bool IsReportOption(const std::string& arg)
{
    // --password too: refused with its reason rather than handed to the dialog.
    static const char* const kNames[] = {
        "--report",   "--server",   "--user", "--profile", "--password-file", "--parallel",
        "--password", "--kerberos", "--help", "-h",        "--version"};
    for (const char* name : kNames)
    {
        const size_t n = std::strlen(name);
        if (arg.compare(0, n, name) == 0 && (arg.size() == n || arg[n] == '='))
            return true;
    }
    return false;
}

std::string ReportHelpText(const std::string& program)
{
    return "Usage: " + program +
           " --report DIR --server NAME --user DOMAIN\\account\n"
           "       [--password-file FILE | --kerberos] [--profile NAME] [--parallel N]\n"
           "       " +
           program +
           "            (no option: the dialog)\n"
           "\n"
           "Scans the Exchange organisation without a display, as Generate does in the dialog,\n"
           "and writes its three lists as reports into DIR:\n"
           "  ost.csv       mailboxes whose users work with an offline store\n"
           "  non-ost.csv   mailboxes whose users do not\n"
           "  errors.csv    mailboxes that could not be examined, with the reason\n"
           "The reports are written in a new private folder in DIR and take their places\n"
           "together, only when all three are complete and on disk; a failed or stopped run\n"
           "leaves the previous reports as they were.\n"
           "\n"
           "Options:\n"
           "  --report DIR            folder for the reports (must exist and be writable)\n"
           "  --server NAME           the Exchange server, as typed in the dialog\n"
           "  --user DOMAIN\\account   the administrative account\n"
           "  --password-file FILE    the password, on the file's first line; the file must\n"
           "                          be yours (or root's) and not readable by group or\n"
           "                          others (chmod 600)\n"
           "  --kerberos              no password: the directory is read with the Kerberos\n"
           "                          credentials this process holds, a ticket from kinit\n"
           "                          (KRB5CCNAME) or a keytab (KRB5_CLIENT_KTNAME); they\n"
           "                          must be those of --user\n"
           "  --profile NAME          the temporary messaging profile (default " +
           winplat::ToUtf8(QM_DEFAULT_PROFILE) +
           ");\n"
           "                          give another when a profile of that name exists\n"
           "  --parallel N            mailboxes probed at once, 1 to 64 (default 8); stay\n"
           "                          within the server's connection budget\n"
           "  -h, --help              this text\n"
           "Without --password-file or --kerberos the password is read from the environment "
           "variable\n"
           "QUILLMERE_PASSWORD. It is never taken from the command line, which other users\n"
           "can read.\n"
           "\n"
           "Messages go to standard error, one line each, beginning with error:, warning: or\n"
           "information:. Progress goes there too: a bar on a terminal, otherwise a line at\n"
           "every tenth of the mailboxes or every minute. SIGINT, SIGTERM, SIGHUP (a closed\n"
           "session) or SIGQUIT stops the scan the way Stop does (the temporary profile is\n"
           "removed; a second signal does not cut that short).\n"
           "\n"
           "Exit status:\n"
           "  0  complete: the three reports were replaced\n"
           "  1  the scan failed (credentials, logon, directory, reports not written)\n"
           "  2  usage error (options, password, report folder)\n"
           "  3  stopped by a signal\n";
}
