// Store entry IDs as a caller may hand them back to OpenMsgStore and CompareEntryIDs: any bytes.
// An ID the service accepts is one it could have made: written again it gives the same bytes
// (but the four flag bytes a caller owns), and its server DN names the server it was made for.
#include "fuzz/FuzzCheck.h"
#include "platform/mapi/StoreEntryId.h"

#include <string>

using namespace winplat::mapi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StoreEntryId id;
    const auto* eid = reinterpret_cast<const ENTRYID*>(data);
    if (StoreEntryId::Parse(static_cast<ULONG>(size), eid, &id))
    {
        std::string bytes(reinterpret_cast<const char*>(data), size);
        bytes.replace(0, 4, 4, '\0');
        FUZZ_CHECK(id.Bytes() == bytes);
        StoreEntryId again;
        const std::string written = id.Bytes();
        FUZZ_CHECK(StoreEntryId::Parse(static_cast<ULONG>(written.size()),
                                       reinterpret_cast<const ENTRYID*>(written.data()), &again));
        FUZZ_CHECK(again.ServerDn() == id.ServerDn() && again.MailboxDn() == id.MailboxDn() &&
                   again.Flags() == id.Flags());
    }
    // A server DN of any shape: a name found in it makes the same DN again, up to letter case.
    const std::string dn(reinterpret_cast<const char*>(data), size);
    const std::string server = StoreEntryId::ServerNameOf(dn);
    if (!server.empty())
    {
        FUZZ_CHECK(server.find('/') == std::string::npos);
        FUZZ_CHECK(StoreEntryId::ServerNameOf(StoreEntryId::PrivateMdbDn(server)) == server);
        FUZZ_CHECK(StoreEntryId::ServerNameOf(StoreEntryId::PublicMdbDn(server)) == server);
    }
    return 0;
}
