// What a Kerberos-only server logged: every bind a successful, sealed GSSAPI bind as one
// principal, and none simple.
#pragma once

#include "tests/util/SlapdBind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmtest
{

inline void ExpectSealedGssapiBinds(const std::vector<SlapdBind>& binds,
                                    const std::string& principal)
{
    for (const SlapdBind& b : binds)
    {
        EXPECT_FALSE(b.simple) << "conn=" << b.connection;
        EXPECT_EQ(b.mechanism, "GSSAPI") << "conn=" << b.connection;
        EXPECT_EQ(b.authcid, principal) << "conn=" << b.connection;
        EXPECT_TRUE(b.Succeeded()) << "conn=" << b.connection << ": " << b.text;
        EXPECT_GE(b.bindSsf, 56) << "conn=" << b.connection;
    }
}

} // namespace qmtest
