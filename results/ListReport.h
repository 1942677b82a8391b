// The CSV report of one result list.
#pragma once

#include "platform/afx/Afx.h"

// Writes the report of the list as it stands (its headings and its items in display order) to
// strPath, replacing the file. Failures are shown in the application's message box; characters
// that the file cannot hold are written as "?" and counted in one information box afterwards.
void WriteListReport(CListCtrl& list, CString strPath);

// The message of a report that was written with nUnrepresentable characters as "?".
CString UnrepresentableMessage(ULONGLONG nUnrepresentable);
