// Tables: columns, the cursor, restrictions, sorting, HrQueryAllRows and the row-size limit.
#include "tests/util/MapiTestEnv.h"

#include "platform/base/ComPtr.h"
#include "platform/mapi/MemoryTable.h"

#include <functional>

using namespace mapitest;
using winplat::mapi::MemoryTable;
using winplat::mapi::PropValue;
using winplat::mapi::Row;
using winplat::mapi::TableOptions;

namespace
{

// Long test property with id 0x6800, held by every row except "delta", so it shows both present
// and missing values; the same id reappears under PT_ERROR when the value is absent.
constexpr ULONG PR_SIZE_TEST = PROP_TAG(PT_LONG, 0x6800);
// Binary test property with id 0x6801, used only by the row-size limit test, where an oversized
// value comes back under PT_ERROR with this id.
constexpr ULONG PR_BLOB_TEST = PROP_TAG(PT_BINARY, 0x6801);

// Four rows: name, a number, a flag; the last row has no number.
class TableTest : public MapiTest
{
protected:
    // Builds a fresh four-row table for every test, so cursor moves, restrictions, sorts and
    // column changes never carry over between tests.
    void SetUp() override
    {
        MapiTest::SetUp();
        auto rows = std::make_shared<std::vector<Row>>();
        // Each row holds the wide name first, then the number only when one is given, then the
        // flag, so property order within a row differs between "delta" and the others.
        auto add = [&](const char16_t* name, std::optional<LONG> n, bool flag)
        {
            Row r{PropValue::Wide(PR_DISPLAY_NAME_W, name)};
            if (n)
                r.push_back(PropValue::Long(PR_SIZE_TEST, *n));
            r.push_back(PropValue::Bool(PR_DEFAULT_STORE, flag));
            rows->push_back(std::move(r));
        };
        // Insertion order is Gamma, alpha, Beta, delta; unsorted queries must return exactly this
        // order, and the mixed case lets the content test tell case-blind matching apart.
        add(u"Gamma", 30, false);
        add(u"alpha", 10, true);
        add(u"Beta", 20, false);
        add(u"delta", std::nullopt, false);
        TableOptions options;
        // Names are stored wide but the default columns ask for the ANSI tag, so every read
        // through Read relies on the table converting text to the requested width.
        options.columns = {PR_DISPLAY_NAME_A, PR_SIZE_TEST};
        ASSERT_EQ(MemoryTable::Create(std::move(rows), std::move(options), &m_table), S_OK);
    }
    void TearDown() override
    {
        // The table's reference is dropped before the base class tears down its environment.
        m_table.Release();
        MapiTest::TearDown();
    }

    // Reads up to count rows from the current cursor position, advancing it, and keeps only column
    // 0 as an ANSI string; it therefore only works while the first column is PR_DISPLAY_NAME_A.
    std::vector<std::string> Read(LONG count = 100)
    {
        RowsHolder rows;
        EXPECT_EQ(m_table->QueryRows(count, 0, &rows.rows), S_OK);
        std::vector<std::string> out;
        // The null check covers a failed query, which leaves no row set; the result is then an
        // empty list.
        for (ULONG i = 0; rows.rows && i < rows.rows->cRows; ++i)
            out.push_back(rows.rows->aRow[i].lpProps[0].Value.lpszA);
        return out;
    }

    CComPtr<IMAPITable> m_table;
};

using Names = std::vector<std::string>;

// Past the last row, QueryRows still succeeds but returns no rows, and keeps doing so until the
// cursor is sought back.
TEST_F(TableTest, QueryRowsWalksOneRowAtATimeToAnEmptySet)
{
    EXPECT_EQ(Read(1), Names{"Gamma"});
    EXPECT_EQ(Read(1), Names{"alpha"});
    EXPECT_EQ(Read(2), (Names{"Beta", "delta"}));
    EXPECT_EQ(Read(1), Names{});
    EXPECT_EQ(Read(1), Names{});
    LONG sought = 0;
    ASSERT_EQ(m_table->SeekRow(BOOKMARK_BEGINNING, 0, &sought), S_OK);
    EXPECT_EQ(Read(1), Names{"Gamma"});
}

TEST_F(TableTest, SeekRowStopsAtTheEndsAndSaysHowFarItWent)
{
    LONG sought = 0;
    // Seeking 10 rows from the beginning of a 4-row table stops at the end and reports 4, not 10.
    ASSERT_EQ(m_table->SeekRow(BOOKMARK_BEGINNING, 10, &sought), S_OK);
    EXPECT_EQ(sought, 4);
    // One row back from the end leaves exactly "delta" to read.
    ASSERT_EQ(m_table->SeekRow(BOOKMARK_CURRENT, -1, &sought), S_OK);
    EXPECT_EQ(sought, -1);
    EXPECT_EQ(Read(1), Names{"delta"});
    // Ten rows back from the end clamps at the beginning, so the reported distance is -4.
    ASSERT_EQ(m_table->SeekRow(BOOKMARK_END, -10, &sought), S_OK);
    EXPECT_EQ(sought, -4);
    BOOKMARK mark = 0;
    // The bookmark is made after seeking two rows from the start, so it marks "Beta"; returning to
    // it after a reset proves it records a position rather than the current cursor.
    ASSERT_EQ(m_table->SeekRow(BOOKMARK_BEGINNING, 2, nullptr), S_OK);
    ASSERT_EQ(m_table->CreateBookmark(&mark), S_OK);
    ASSERT_EQ(m_table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
    ASSERT_EQ(m_table->SeekRow(mark, 0, nullptr), S_OK);
    EXPECT_EQ(Read(1), Names{"Beta"});
    ASSERT_EQ(m_table->FreeBookmark(mark), S_OK);
    // Once freed, the bookmark is rejected instead of seeking anywhere.
    EXPECT_EQ(m_table->SeekRow(mark, 0, nullptr), MAPI_E_INVALID_BOOKMARK);
}

TEST_F(TableTest, MissingValueIsAnErrorValueUnderTheColumnsIdentifier)
{
    // Row 3 is "delta", the only row without the number.
    ASSERT_EQ(m_table->SeekRow(BOOKMARK_BEGINNING, 3, nullptr), S_OK);
    RowsHolder rows;
    ASSERT_EQ(m_table->QueryRows(1, 0, &rows.rows), S_OK);
    ASSERT_EQ(rows.rows->cRows, 1u);
    const SPropValue& v = rows.rows->aRow[0].lpProps[1];
    // A missing value still fills its column slot, with the column's property id kept and its type
    // replaced by PT_ERROR.
    EXPECT_EQ(v.ulPropTag, PROP_TAG(PT_ERROR, 0x6800));
    EXPECT_EQ(v.Value.err, MAPI_E_NOT_FOUND);
}

TEST_F(TableTest, SetColumnsChoosesTheColumnsAndTheirTextType)
{
    // Asks for the flag before the name and the wide name instead of the ANSI one, checking both
    // column order and text width.
    SizedSPropTagArray(2, cols) = {2, {PR_DEFAULT_STORE, PR_DISPLAY_NAME_W}};
    ASSERT_EQ(m_table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), TBL_BATCH), S_OK);
    RowsHolder rows;
    ASSERT_EQ(m_table->QueryRows(2, 0, &rows.rows), S_OK);
    ASSERT_EQ(rows.rows->cRows, 2u);
    // Row 1 is "alpha", the only row whose flag is true.
    EXPECT_EQ(rows.rows->aRow[1].cValues, 2u);
    EXPECT_EQ(rows.rows->aRow[1].lpProps[0].ulPropTag, PR_DEFAULT_STORE);
    EXPECT_TRUE(rows.rows->aRow[1].lpProps[0].Value.b);
    EXPECT_EQ(Narrow(rows.rows->aRow[1].lpProps[1].Value.lpszW), "alpha");
    // A null column set is refused instead of being taken as an empty or default set.
    EXPECT_EQ(m_table->SetColumns(nullptr, 0), MAPI_E_INVALID_PARAMETER);
}

// Restrictions by kind, each with the rows it must leave.
struct RestrictCase
{
    // Used as the parameterized test name.
    const char* label;
    // Fills the root restriction and may point it into the two vectors, which provide storage for
    // child restrictions and compared values.
    std::function<void(SRestriction&, std::vector<SRestriction>&, std::vector<SPropValue>&)> build;
    // Display names of the rows that must survive, in table order.
    Names expected;
};

class RestrictTest : public TableTest, public ::testing::WithParamInterface<RestrictCase>
{
};

TEST_P(RestrictTest, LeavesTheMatchingRowsInOrder)
{
    SRestriction res{};
    // Both vectors are sized before build runs and never resized afterwards, so the pointers build
    // stores into them stay valid through Restrict and Read.
    std::vector<SRestriction> children(4);
    std::vector<SPropValue> values(4);
    GetParam().build(res, children, values);
    ASSERT_EQ(m_table->Restrict(&res, 0), S_OK);
    EXPECT_EQ(Read(), GetParam().expected);
    ULONG count = 0;
    // The row count reflects the restriction, not the full table.
    ASSERT_EQ(m_table->GetRowCount(0, &count), S_OK);
    EXPECT_EQ(count, GetParam().expected.size());
    // No restriction: every row again.
    ASSERT_EQ(m_table->Restrict(nullptr, 0), S_OK);
    EXPECT_EQ(Read().size(), 4u);
}

// Points the restriction at v and gives v the same tag; callers set the compared value afterwards.
void Property(SRestriction& r, SPropValue& v, ULONG relop, ULONG tag)
{
    r.rt = RES_PROPERTY;
    r.res.resProperty.relop = relop;
    r.res.resProperty.ulPropTag = tag;
    r.res.resProperty.lpProp = &v;
    v.ulPropTag = tag;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RestrictTest,
    ::testing::Values(RestrictCase{"BooleanEqual",
                                   [](SRestriction& r, auto&, auto& v)
                                   {
                                       Property(r, v[0], RELOP_EQ, PR_DEFAULT_STORE);
                                       v[0].Value.b = TRUE;
                                   },
                                   {"alpha"}},
                      RestrictCase{"LongGreater",
                                   [](SRestriction& r, auto&, auto& v)
                                   {
                                       // 30 and 20 exceed 15; "delta" has no number and is left
                                       // out.
                                       Property(r, v[0], RELOP_GT, PR_SIZE_TEST);
                                       v[0].Value.l = 15;
                                   },
                                   {"Gamma", "Beta"}},
                      RestrictCase{"MissingValueNeverMatches",
                                   [](SRestriction& r, auto&, auto& v)
                                   {
                                       // Not-equal still leaves out "delta": a missing value fails
                                       // every comparison, not only equality.
                                       Property(r, v[0], RELOP_NE, PR_SIZE_TEST);
                                       v[0].Value.l = 10;
                                   },
                                   {"Gamma", "Beta"}},
                      RestrictCase{"TextAcrossWidths",
                                   [](SRestriction& r, auto&, auto& v)
                                   {
                                       // The restriction uses the ANSI tag while rows hold wide
                                       // text, so matching must compare across widths; the static
                                       // array outlives the lambda.
                                       Property(r, v[0], RELOP_EQ, PR_DISPLAY_NAME_A);
                                       static char beta[] = "Beta";
                                       v[0].Value.lpszA = beta;
                                   },
                                   {"Beta"}},
                      RestrictCase{"Exists",
                                   [](SRestriction& r, auto&, auto&)
                                   {
                                       // Only "delta" lacks the number.
                                       r.rt = RES_EXIST;
                                       r.res.resExist.ulPropTag = PR_SIZE_TEST;
                                   },
                                   {"Gamma", "alpha", "Beta"}},
                      RestrictCase{"NotAndOr",
                                   [](SRestriction& r, auto& c, auto& v)
                                   {
                                       // NOT (size < 25 AND NOT default)
                                       r.rt = RES_NOT;
                                       // Worked through: Gamma has 30 which is not under 25, so it
                                       // is kept; alpha is under 25 but its flag is true, so it is
                                       // kept; Beta is 20 with a false flag, so it is dropped;
                                       // delta has no number, the comparison fails, so it is kept.
                                       r.res.resNot.lpRes = &c[0];
                                       c[0].rt = RES_AND;
                                       c[0].res.resAnd.cRes = 2;
                                       // The AND's two children are c[1] and c[2], read as a
                                       // contiguous array starting at c[1].
                                       c[0].res.resAnd.lpRes = &c[1];
                                       Property(c[1], v[0], RELOP_LT, PR_SIZE_TEST);
                                       v[0].Value.l = 25;
                                       Property(c[2], v[1], RELOP_EQ, PR_DEFAULT_STORE);
                                       v[1].Value.b = FALSE;
                                   },
                                   {"Gamma", "alpha", "delta"}},
                      RestrictCase{"ContentIgnoringCase",
                                   [](SRestriction& r, auto&, auto& v)
                                   {
                                       r.rt = RES_CONTENT;
                                       r.res.resContent.ulFuzzyLevel =
                                           0x10001; // substring, any case
                                       r.res.resContent.ulPropTag = PR_DISPLAY_NAME_W;
                                       r.res.resContent.lpProp = &v[0];
                                       v[0].ulPropTag = PR_DISPLAY_NAME_W;
                                       // Uppercase "ELT" must still find it inside "delta", and no
                                       // other name contains it.
                                       static char16_t part[] = u"ELT";
                                       v[0].Value.lpszW = part;
                                   },
                                   {"delta"}}),
    [](const ::testing::TestParamInfo<RestrictCase>& info) { return info.param.label; });

TEST_F(TableTest, UnsupportedRestrictionIsRefusedNotIgnored)
{
    SRestriction sub{};
    sub.rt = RES_SUBRESTRICTION;
    // An unsupported kind fails with an error instead of matching everything.
    EXPECT_EQ(m_table->Restrict(&sub, 0), MAPI_E_TOO_COMPLEX);
    SRestriction bad{};
    bad.rt = RES_PROPERTY;
    bad.res.resProperty.relop = RELOP_EQ;
    // A property restriction with no value to compare against is refused.
    bad.res.resProperty.lpProp = nullptr;
    EXPECT_EQ(m_table->Restrict(&bad, 0), MAPI_E_INVALID_PARAMETER);
    // The table is left as it was.
    EXPECT_EQ(Read().size(), 4u);
}

TEST_F(TableTest, SortOrdersRowsAndPutsMissingValuesLast)
{
    // One sort key, descending on the number.
    SSortOrderSet sort{1, 0, 0, {{PR_SIZE_TEST, TABLE_SORT_DESCEND}}};
    ASSERT_EQ(m_table->SortTable(&sort, 0), S_OK);
    // 30, 20, 10 come first, and "delta", which has no number, goes last even though it is a
    // descending sort.
    EXPECT_EQ(Read(), (Names{"Gamma", "Beta", "alpha", "delta"}));
}

TEST_F(TableTest, HrQueryAllRowsAppliesColumnsAndRestrictionFromTheStart)
{
    // The cursor is left at the end to show HrQueryAllRows starts from the beginning regardless.
    ASSERT_EQ(m_table->SeekRow(BOOKMARK_END, 0, nullptr), S_OK);
    SizedSPropTagArray(1, cols) = {1, {PR_SIZE_TEST}};
    SPropValue v{};
    SRestriction r{};
    // Keeps rows with a number of at least 20, Gamma with 30 and Beta with 20, returned in table
    // order.
    Property(r, v, RELOP_GE, PR_SIZE_TEST);
    v.Value.l = 20;
    RowsHolder rows;
    ASSERT_EQ(HrQueryAllRows(m_table, reinterpret_cast<LPSPropTagArray>(&cols), &r, nullptr, 0,
                             &rows.rows),
              S_OK);
    ASSERT_EQ(rows.rows->cRows, 2u);
    EXPECT_EQ(rows.rows->aRow[0].lpProps[0].Value.l, 30);
    EXPECT_EQ(rows.rows->aRow[1].lpProps[0].Value.l, 20);
    RowsHolder limited;
    // A row limit of 1 against 4 rows fails the call and leaves no row set behind.
    EXPECT_EQ(HrQueryAllRows(m_table, nullptr, nullptr, nullptr, 1, &limited.rows),
              MAPI_E_TABLE_TOO_BIG);
    EXPECT_EQ(limited.rows, nullptr);
}

TEST_F(TableTest, BinaryLimitTurnsLargeValuesIntoErrors)
{
    auto rows = std::make_shared<std::vector<Row>>();
    std::vector<BYTE> small(8, 1);
    std::vector<BYTE> large(9, 1);
    rows->push_back(Row{PropValue::Binary(PR_BLOB_TEST, small.data(), small.size())});
    rows->push_back(Row{PropValue::Binary(PR_BLOB_TEST, large.data(), large.size())});
    TableOptions options;
    options.columns = {PR_BLOB_TEST};
    // Binary values longer than 8 bytes are not returned; the 8-byte value is exactly at the limit
    // and passes.
    options.binaryLimit = 8;
    CComPtr<IMAPITable> table;
    ASSERT_EQ(MemoryTable::Create(std::move(rows), std::move(options), &table), S_OK);
    RowsHolder out;
    ASSERT_EQ(table->QueryRows(2, 0, &out.rows), S_OK);
    ASSERT_EQ(out.rows->cRows, 2u);
    EXPECT_EQ(out.rows->aRow[0].lpProps[0].ulPropTag, PR_BLOB_TEST);
    EXPECT_EQ(out.rows->aRow[0].lpProps[0].Value.bin.cb, 8u);
    EXPECT_EQ(out.rows->aRow[1].lpProps[0].ulPropTag, PROP_TAG(PT_ERROR, 0x6801));
    // The 9-byte value keeps its column slot but comes back as a PT_ERROR value holding
    // MAPI_E_NOT_ENOUGH_MEMORY.
    EXPECT_EQ(out.rows->aRow[1].lpProps[0].Value.err, MAPI_E_NOT_ENOUGH_MEMORY);
}

TEST_F(TableTest, AllocationFailureGivesNoHalfBuiltRows)
{
    // Injects an allocation failure into the following query, which must fail as a whole.
    winplat::mapi::MapiFaults::Fail("MAPIAllocateBuffer", MAPI_E_NOT_ENOUGH_MEMORY, 3);
    RowsHolder rows;
    EXPECT_EQ(m_table->QueryRows(4, 0, &rows.rows), MAPI_E_NOT_ENOUGH_MEMORY);
    // On failure no partial row set is handed back.
    EXPECT_EQ(rows.rows, nullptr);
    // The cursor did not move: the next query gives the first row.
    EXPECT_EQ(Read(1), Names{"Gamma"});
}

} // namespace
