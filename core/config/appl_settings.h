#pragma once
// The application settings: presentation and behaviour settings that every installed
// application keeps in its application file "ZENTRA.APL" (fonts, colours, printer and
// report defaults, list and search switches, ERP switches, web texts, the fetch timeout),
// plus the few switches the developer edits beside them that are never stored.
// The application object holds them; the storage layer reads and writes the file.

#include <QString>
#include <QtGlobal>

namespace zentra {

// A font of the application file. The button, report and property fonts whose stored
// name is "System" stand for the main window's tool-bar font (UseToolBarFont).
struct ApplFont {
    QString Name = QStringLiteral("Tahoma");
    qint32 Color = 0;
    qint32 Size = 8;
    qint32 Height = -11;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool UseToolBarFont = false;

    bool operator==(const ApplFont&) const = default;
};

// Colours are 32-bit values in the framework's byte order (0x00BBGGRR).
constexpr qint32 kColorWhite = 16777215;

struct ApplSettings {
    // --- Stored in the application file (the tag in the comment) ---
    QString DraftPrinter;                  // 5
    QString UnusedText;                    // 8: kept, no other use
    QString BdeFile;                       // 9
    ApplFont FieldFont;                    // 10-17
    ApplFont ButtonFont;                   // 34-41
    qint32 FormColor = 0;                  // 42
    qint32 RecordColor = 0;                // 43
    qint32 PropertyColor = 0;              // 45
    qint32 GridRows = 0;                   // 46
    ApplFont ReportFont;                   // 47-54
    ApplFont PropertyFont;                 // 55-62
    qint32 OemAnsi = 0;                    // 63: 0 "OEM", 1 "ANSI"
    qint32 MultiUser = 0;                  // 66
    qint32 PrintScale = 0;                 // 70: percent
    qint32 LinesPerPage = 0;               // 72
    qint32 LineEnd = 0;                    // 73: 1 CR+LF, 2 CR
    qint32 ColumnsPerPage = 0;             // 74
    qint32 CharacterSet = 0;               // 75: 1 after every read
    qint32 SlowPrinter = 1;                // 77
    qint32 EnlargedEditing = 0;            // 83
    qint32 EditingBoxColor = kColorWhite;  // 84
    qint32 DisplayBrowseCursor = 0;        // 85
    qint32 SeekLocate = 1;                 // 86: 1 seek, 2 locate
    qint32 ReportScale = 0;                // 90: percent
    qint32 UseDatabase = 0;                // 91
    qint32 ErpCheckBalance = 1;            // 94: check the balance of ledger entries
    qint32 ErpCheckPartners = 1;           // 95: check partner accounts
    qint32 ErpTransactionKind = 1;         // 96: 1 simple, 2 compound
    qint32 ShowEventNumber = 0;            // 101
    qint32 UseCalendarControl = 0;         // 102
    qint32 SearchBySql = 0;                // 104: 0 by indexes, 1 by SQL
    qint32 FieldBorderColor = 0;           // 105
    qint32 PageBreak = 0;                  // 106
    qint32 PrintSetup = 0;                 // 107
    qint32 InformMainMenu = 0;             // 109
    qint32 QueryPageSize = 100;            // 110 "Fetch Rec Count": rows per page of client-mode queries
    qint32 ErpAnalyticMovements = 0;       // 111
    qint32 PrintDateTime = 1;              // 120
    qint32 SearchFromStart = 0;            // 121
    QString MyBuyUrl;                      // 123
    QString FlashHelpUrl;                  // 124
    QString WebSite;                       // 125
    QString SupportMail;                   // 126
    qint32 BrowserProgSearch = 0;          // 127: 0 after every read
    qint32 FetchTimeout = 30;              // 128: seconds the remote service waits for a reply

    // --- Edited beside them, never stored (the debug-log switch is the object's own) ---
    qint32 DatabaseRecording = 0;
    qint32 SaveForm = 0;
    qint32 CompileScript = 0;
    qint32 ShowErrorHistory = 0;
    qint32 ShowCodeHistory = 0;
    qint32 OpenOnlyNonModal = 0;

    bool operator==(const ApplSettings&) const = default;
};

// The application file's name in the resource folder, and its resource kind.
inline constexpr char kApplicationFileName[] = "ZENTRA.APL";
inline constexpr quint16 kApplicationFileKind = 30000;

}  // namespace zentra
