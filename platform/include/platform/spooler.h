// Spooler calls: the job's byte sink and the printer and driver information.
#pragma once

#include "platform/types.h"

// Job bytes leave through WritePrinter, while the two queries fill a caller's byte buffer that is
// then read as a record, level 3 for the driver and 2 for the printer. The record's strings lie in
// that same buffer, so its pointers die with it.
struct DRIVER_INFO_3W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    // NUL-separated names ended by an empty one.
    LPWSTR pDependentFiles;
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
};

struct PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    void* pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};

BOOL WritePrinter(HANDLE hPrinter, const void* pBuf, DWORD cbBuf, DWORD* pcWritten);
BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD level, BYTE* pDriverInfo, DWORD cbBuf,
                       DWORD* pcbNeeded);
BOOL GetPrinterW(HANDLE hPrinter, DWORD level, BYTE* pPrinter, DWORD cbBuf, DWORD* pcbNeeded);
