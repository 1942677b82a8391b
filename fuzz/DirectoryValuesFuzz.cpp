// Attribute values as the directory step turns them into list texts, and the schema that says
// their types. Lines up to the first empty one are attributeTypes descriptions; each later line
// is a value of legacyExchangeDN. A well-formed value comes out of the chain the scan sends it
// through (list text, the thread's code page, a store entry ID) as the directory wrote it, and
// the values as a search column of each declared type read as the server sent them.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/Utf8Oracle.h"
#include "platform/ads/AttributeSchema.h"
#include "platform/ads/SearchColumn.h"
#include "platform/base/CString.h"
#include "platform/base/CodePage.h"
#include "platform/base/PlatformConfig.h"
#include "platform/mapi/StoreEntryId.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace winplat;

namespace
{

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The NAMEs of a description, roughly: enough to ask the schema about what was declared.
std::vector<std::string> DeclaredNames(const std::string& description)
{
    std::vector<std::string> names;
    for (size_t q = description.find('\''); q != std::string::npos;)
    {
        const size_t end = description.find('\'', q + 1);
        if (end == std::string::npos)
            break;
        names.push_back(description.substr(q + 1, end - q - 1));
        q = description.find('\'', end + 1);
    }
    return names;
}

void CheckValue(const std::string& value)
{
    // What GetColumn hands the scan, and the list text the scan keeps (up to a U+0000).
    const std::u16string column = FromUtf8(value);
    const CString listText = column.c_str();
    const std::u16string text(listText.GetString(), static_cast<size_t>(listText.GetLength()));
    FUZZ_CHECK(column.compare(0, text.size(), text) == 0);
    const bool plain = qmfuzz::IsWellFormedUtf8(value) && value.find('\0') == std::string::npos;
    FUZZ_CHECK(!plain || ToUtf8(text) == value);

    // The probe names the mailbox in the thread's code page (here the C locale's: UTF-8).
    const CW2A mailboxDn(listText.GetString(), CP_THREAD_ACP);
    FUZZ_CHECK(!plain || mailboxDn.Str() == value);
    const mapi::StoreEntryId id(mapi::StoreEntryId::PrivateMdbDn("EXCH01"), mailboxDn.Str(),
                                OPENSTORE_USE_ADMIN_PRIVILEGE);
    const std::string bytes = id.Bytes();
    mapi::StoreEntryId parsed;
    FUZZ_CHECK(mapi::StoreEntryId::Parse(static_cast<ULONG>(bytes.size()),
                                         reinterpret_cast<const ENTRYID*>(bytes.data()), &parsed));
    FUZZ_CHECK(parsed.MailboxDn() == mailboxDn.Str());
    FUZZ_CHECK(mapi::StoreEntryId::ServerNameOf(parsed.ServerDn()) == "EXCH01");
}

// A decimal the directory's INTEGER syntax writes, small enough for a DWORD's signed range.
bool IsPlainInteger(const std::string& v)
{
    const size_t digits = v.size() - (v.starts_with('-') ? 1 : 0);
    return digits >= 1 && digits <= 9 &&
           std::all_of(v.end() - static_cast<std::ptrdiff_t>(digits), v.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The column GetColumn hands out for these values under TYPE: every value there, in order, and
// read through the member its type names, as the server sent it.
void CheckColumn(ADSTYPE type, const std::vector<std::string>& raw)
{
    ADS_SEARCH_COLUMN column;
    ads::SearchColumn::HandOut(std::make_unique<ads::SearchColumn>(u"attr", type, raw), &column);
    FUZZ_CHECK(column.dwADsType == type && column.dwNumValues == raw.size());
    FUZZ_CHECK(std::u16string(column.pszAttrName) == u"attr");
    for (size_t i = 0; i < raw.size(); ++i)
    {
        const ADSVALUE& v = column.pADsValues[i];
        const std::string& r = raw[i];
        FUZZ_CHECK(v.dwType == type);
        switch (type)
        {
        case ADSTYPE_BOOLEAN:
            FUZZ_CHECK((v.Boolean != FALSE) == EqualsNoCase(r, "TRUE"));
            break;
        case ADSTYPE_INTEGER:
            FUZZ_CHECK(!IsPlainInteger(r) || v.Integer == static_cast<DWORD>(std::stol(r)));
            break;
        case ADSTYPE_LARGE_INTEGER:
            FUZZ_CHECK(!IsPlainInteger(r) || v.LargeInteger == std::stoll(r));
            break;
        case ADSTYPE_OCTET_STRING:
            FUZZ_CHECK(v.OctetString.dwLength == r.size());
            FUZZ_CHECK(r.empty() || std::memcmp(v.OctetString.lpValue, r.data(), r.size()) == 0);
            break;
        default:
            FUZZ_CHECK(v.CaseIgnoreString != nullptr &&
                       std::u16string(v.CaseIgnoreString) == std::u16string(FromUtf8(r).c_str()));
            break;
        }
    }
    ads::SearchColumn::Release(&column);
    FUZZ_CHECK(column.pADsValues == nullptr && column.hReserved == nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qmfuzz::FuzzInput in(data, size);
    ads::AttributeSchema schema;
    std::vector<std::string> names = {"legacyExchangeDN", "msExchHideFromAddressLists", "cn"};
    for (std::string line = in.Line(); !line.empty() && !in.Empty(); line = in.Line())
    {
        schema.AddDescription(line);
        for (std::string& name : DeclaredNames(line))
            names.push_back(std::move(name));
    }
    for (const std::string& name : names)
    {
        const ADSTYPE type = schema.TypeOf(name);
        FUZZ_CHECK(type <= ADSTYPE_LARGE_INTEGER);
        FUZZ_CHECK(schema.TypeOf(Upper(name)) == type);
    }
    std::vector<std::string> values;
    while (!in.Empty())
    {
        values.push_back(in.Line());
        CheckValue(values.back());
    }
    // The values as each attribute's column: the hidden flag, the DN, and what the schema
    // declared; without a schema entry, only TRUE and FALSE make a boolean.
    const ADSTYPE guessed = ads::SearchColumn::TypeWithoutSchema(values);
    FUZZ_CHECK((guessed == ADSTYPE_BOOLEAN) ==
               (!values.empty() &&
                std::all_of(values.begin(), values.end(),
                            [](const std::string& v) { return v == "TRUE" || v == "FALSE"; })));
    CheckColumn(guessed, values);
    for (const std::string& name : names)
        if (const ADSTYPE type = schema.TypeOf(name); type != ADSTYPE_INVALID)
            CheckColumn(type, values);
    return 0;
}
