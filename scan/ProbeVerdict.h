// What one probe of a mailbox found.
#pragma once

enum class ProbeVerdict : unsigned char
{
    None,             // the scan was stopped before the probe had an answer
    Ost,              // the top folder carries an offline store identifier
    NonOst,           // the top folder carries none
    LoginFailed,      // the store could not be opened
    NoRootContainer,  // the store gave no root folder
    NoHierarchyTable, // the root folder gave no hierarchy table
    FolderNotFound,   // no "Top of Information Store" row
    ServerBusy,       // the server stayed busy for longer than the scan waits
};
