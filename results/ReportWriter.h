// The one loop that writes a report, for the Save button and for the report front end alike.
#pragma once

#include "results/MakeCsvFile.h"
#include "results/ReportSource.h"

#include <functional>

// Writes the report of source to strPath through csv: the maker and the local time of writing,
// the headings, then one line per row. Each failed step is handed to onFailure as it happens, with
// the writer holding its message (a failed line is followed by the close, which may fail too);
// FALSE when any step failed. A file once created is never deleted.
BOOL WriteReport(CMakeCsvFile& csv, const CString& strPath, CReportSource& source,
                 const std::function<void(CMakeCsvFile&)>& onFailure);
