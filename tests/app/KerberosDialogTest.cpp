// Verify and Generate with the account and password typed, against a directory server that takes
// GSSAPI binds only: the dialog's binds are Kerberos binds (negotiate, the default), the
// password never reaches the server, and a wrong one is refused by the KDC before any bind.
#include "app/KorvathDlg.h"
#include "platform/win/Automation.h"
#include "tests/util/DirectoryTestSupport.h"
#include "tests/util/GuiTest.h"
#include "tests/util/KerberosOrganisation.h"
#include "tests/util/SealedBinds.h"
#include "tests/util/TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace automation = winplat::automation;
using namespace qmtest;

namespace
{

const std::u16string kUser = u"CORP\\svc";
const std::string kPassword = "Secret1!";

struct Lists
{
    std::vector<std::string> items[3];
    bool operator==(const Lists&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Lists& l)
{
    for (int i = 0; i < 3; ++i)
        os << "[list " << i << ": " << l.items[i].size() << " items] ";
    return os;
}

Lists Snapshot(CKorvathDlg& dlg)
{
    Lists out;
    CListCtrl* lists[3] = {&dlg.m_listOst, &dlg.m_listNonOst, &dlg.m_listErrors};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < lists[i]->GetItemCount(); ++k)
            out.items[i].push_back(winplat::ToUtf8(lists[i]->GetItemText(k, 0)));
    return out;
}

class KerberosDialog : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        setenv("WINPLAT_QUIET", "1", 1);
        // Nothing of this machine's own Kerberos setup or tickets takes part.
        setenv("KRB5_CONFIG", "/dev/null", 1);
        setenv("KRB5CCNAME", "MEMORY:kerberos-dialog", 1);
        s_dir = new TempDir("kerberos-dialog");
        setenv("KRB5_CLIENT_KTNAME", ("FILE:" + s_dir->Path() + "/no-keytab").c_str(), 1);
        s_org = new KerberosOrganisation(s_dir->Path(), 30, {"svc"}, kPassword);
        s_error = s_org->Start();
        if (s_error.empty())
            s_config = new ConfigFile(s_org->Config(s_dir->Path() + "/profiles.db"));
        s_kdc = &s_org->Kdc();
        s_server = &s_org->Server();
        s_generator = &s_org->Generator();
    }
    static void TearDownTestSuite()
    {
        delete s_config;
        delete s_org;
        delete s_dir;
        s_config = nullptr;
        s_org = nullptr;
        s_dir = nullptr;
        s_kdc = nullptr;
        s_server = nullptr;
        s_generator = nullptr;
        for (const char* name :
             {"WINPLAT_QUIET", "KRB5_CONFIG", "KRB5CCNAME", "KRB5_CLIENT_KTNAME"})
            unsetenv(name);
    }

    void SetUp() override
    {
        ASSERT_EQ(s_error, "");
        automation::SetMessageBoxHandler(
            [this](const automation::MessageBoxRecord& r)
            {
                std::lock_guard lock(m_mutex);
                m_boxes.push_back(winplat::ToUtf8(r.text));
                return IDOK;
            });
    }
    void TearDown() override
    {
        automation::SetDialogHandler({});
        automation::SetMessageBoxHandler({});
    }

    std::vector<std::string> Boxes()
    {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }

    // Runs the main dialog with EXCH01, svc and the password typed, clicks each button in turn
    // (each Verify until its message is shown, each Generate until its worker has ended), and
    // returns the lists as the dialog shows them at its end.
    Lists RunMain(const std::u16string& password, const std::vector<int>& buttons)
    {
        Lists lists;
        CKorvathDlg dlg;
        automation::SetDialogHandler(
            [&](HWND h, unsigned id)
            {
                if (id != IDD_MAIN)
                    return;
                automation::SetText(GetDlgItem(h, IDC_SERVER), u"EXCH01");
                automation::SetText(GetDlgItem(h, IDC_USERNAME), kUser);
                automation::SetText(GetDlgItem(h, IDC_PASSWORD), password);
                for (int button : buttons)
                {
                    const size_t before = Boxes().size();
                    EXPECT_TRUE(automation::Click(GetDlgItem(h, button)));
                    if (button == IDC_VERIFY)
                    {
                        EXPECT_TRUE(guitest::WaitUntil([&] { return Boxes().size() > before; }));
                    }
                    else if (dlg.m_pScanThread != nullptr)
                    {
                        EXPECT_EQ(WaitForSingleObject(dlg.m_pScanThread->m_hThread, 60000),
                                  WAIT_OBJECT_0);
                    }
                }
                // Whatever a click set off has run by now: a further box would be recorded.
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents();
                lists = Snapshot(dlg);
                automation::Click(GetDlgItem(h, IDCANCEL));
            });
        dlg.DoModal();
        automation::SetDialogHandler({});
        return lists;
    }

    // The binds the server saw while `body` ran.
    static std::vector<SlapdBind> BindsDuring(const std::function<void()>& body)
    {
        const size_t before = s_server->Binds().size();
        body();
        const std::vector<SlapdBind> all = s_server->Binds();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
    }

    static inline std::string s_error;
    static inline TempDir* s_dir = nullptr;
    static inline KerberosOrganisation* s_org = nullptr;
    static inline KdcServer* s_kdc = nullptr;
    static inline SlapdServer* s_server = nullptr;
    static inline const orggen::OrgGenerator* s_generator = nullptr;
    static inline ConfigFile* s_config = nullptr;

    CWinApp m_app;
    std::mutex m_mutex;
    std::vector<std::string> m_boxes;
};

TEST_F(KerberosDialog, VerifyAndGenerateBindWithKerberosAndFillTheLists)
{
    Lists lists;
    const std::vector<SlapdBind> binds = BindsDuring(
        [&] {
            lists = RunMain(winplat::FromUtf8(kPassword), {IDC_VERIFY, IDC_GENERATE});
        });
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Credentials verified."});

    const orggen::ExpectedLists& e = s_generator->Expected();
    Lists expected;
    expected.items[0] = e.ost;
    expected.items[1] = e.nonOst;
    expected.items[2] = e.errors;
    ASSERT_FALSE(e.ost.empty());
    EXPECT_EQ(lists, expected);

    // Verify's check, Generate's check and the scan: each a sealed GSSAPI bind as svc.
    EXPECT_GE(binds.size(), 3u);
    qmtest::ExpectSealedGssapiBinds(binds, "svc@" + s_kdc->Realm());
}

class KerberosWrongPassword : public KerberosDialog, public testing::WithParamInterface<int>
{
};

// The KDC refuses the password: one message, no scan, and nothing reaches the server, not even
// a simple bind for it to refuse.
TEST_P(KerberosWrongPassword, IsInvalidCredentialsWithoutAnyBind)
{
    Lists lists;
    const std::vector<SlapdBind> binds =
        BindsDuring([&] { lists = RunMain(u"Secret2!", {GetParam()}); });
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Invalid credentials."});
    EXPECT_TRUE(binds.empty()) << binds.size() << " binds, the first "
                               << (binds.empty() || binds[0].simple ? "simple" : "SASL");
    EXPECT_EQ(lists, Lists{});
}

INSTANTIATE_TEST_SUITE_P(Button, KerberosWrongPassword, testing::Values(IDC_VERIFY, IDC_GENERATE),
                         [](const auto& info)
                         { return std::string(info.param == IDC_VERIFY ? "Verify" : "Generate"); });

} // namespace
