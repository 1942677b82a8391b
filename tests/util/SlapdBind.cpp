#include "tests/util/SlapdBind.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace qmtest
{
namespace
{

constexpr int kSaslBindInProgress = 14;

// The value after `key` up to the next space (or, quoted, up to the closing
// quote that ends the field); empty when the key is absent.
std::string Field(const std::string& line, const std::string& key)
{
    const std::string marker = " " + key + "=";
    auto at = line.find(marker);
    if (at == std::string::npos)
        return {};
    at += marker.size();
    if (at < line.size() && line[at] == '"')
    {
        // slapd prints DNs unescaped, so a quote followed by a space or the end closes it.
        auto close = line.find("\" ", at + 1);
        if (close == std::string::npos)
            close = line.rfind('"');
        return close > at ? line.substr(at + 1, close - at - 1) : std::string();
    }
    return line.substr(at, line.find(' ', at) - at);
}

int Number(const std::string& text)
{
    return text.empty() ? 0 : std::atoi(text.c_str());
}

} // namespace

std::vector<SlapdBind> ParseSlapdBinds(const std::string& logText)
{
    std::vector<SlapdBind> binds;
    std::map<int, size_t> current; // connection -> index of its latest bind
    std::istringstream in(logText);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("--- start", 0) == 0)
        {
            current.clear();
            continue;
        }
        const std::string conn = Field(line, "conn");
        if (conn.empty())
            continue;
        const int connection = Number(conn);
        auto latest = current.find(connection);
        SlapdBind* bind = latest == current.end() ? nullptr : &binds[latest->second];

        if (line.find(" BIND dn=\"") != std::string::npos &&
            line.find(" method=") != std::string::npos)
        {
            const bool simple = Field(line, "method") == "128";
            // Each further step of a SASL exchange arrives as a new operation.
            const bool continues =
                bind != nullptr && !bind->simple && !simple && bind->result == kSaslBindInProgress;
            if (!continues)
            {
                SlapdBind fresh;
                fresh.connection = connection;
                fresh.simple = simple;
                if (simple)
                    fresh.requestedDn = Field(line, "dn");
                current[connection] = binds.size();
                binds.push_back(std::move(fresh));
            }
            else
                bind->result = -1;
        }
        else if (bind == nullptr)
            continue;
        else if (line.find(" BIND authcid=") != std::string::npos)
            bind->authcid = Field(line, "authcid");
        else if (line.find(" BIND dn=\"") != std::string::npos &&
                 line.find(" mech=") != std::string::npos)
        {
            bind->dn = Field(line, "dn");
            bind->mechanism = Field(line, "mech");
            bind->bindSsf = Number(Field(line, "bind_ssf"));
            bind->ssf = Number(Field(line, "ssf"));
        }
        else if (line.find(" RESULT tag=97 ") != std::string::npos && bind->result == -1)
        {
            bind->result = Number(Field(line, "err"));
            auto text = line.find(" text=");
            bind->text = text == std::string::npos ? std::string() : line.substr(text + 6);
        }
    }
    return binds;
}

} // namespace qmtest
