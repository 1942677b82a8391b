// What a report is made of, read while it is written: the headings, then the rows. The dialog's
// source is a list view as it stands; the report front end's is a scanner's result list.
#pragma once

#include "platform/afx/Afx.h"

class CReportSource
{
public:
    virtual ~CReportSource() = default;

    // The heading line's cells; none gives no heading line at all.
    virtual void GetHeadings(CStringArray& arrHeadings) = 0;
    // Taken once, after the headings.
    virtual int GetRowCount() = 0;
    // The row's cells, appended to arrCells (which the writer empties between rows).
    virtual void GetRowCells(int nRow, CStringArray& arrCells) = 0;
};
