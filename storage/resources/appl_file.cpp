/*
 * Reads and writes the application settings as tagged records, driven by tables that tie each tag
 * to a storage kind, a label and a member of ApplSettings. Reading accepts the records in any
 * order and looks a tag up among the fonts first, then among the plain fields; a setting without a
 * record keeps its value, but for two that are fixed at the end. Writing follows the same tables
 * in one set order. The load and save functions add path resolution, the permission test and the
 * file itself, and tag names are answered from the same labels.
 */
#include "storage/resources/appl_file.h"

#include "core/config/resource_flags.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <array>

namespace zentra {

namespace {

// Short string, long (4 bytes: colours), integer (4 bytes; 2 in a version-1 file).
enum class Kind { Short, Long, Int };

// One record of the file: its tag, how it is stored and where its value lives. Fonts
// are eight records each, listed through fontRecords().
struct Field {
    quint16 tag;
    Kind kind;
    const char* name;  // the inspector row's label (UTF-8)
    QString ApplSettings::*text = nullptr;
    qint32 ApplSettings::*number = nullptr;
};

// These three helpers keep kind and member in step: Short goes with text, Long and Int with
// number, and the other pointer stays null. readField and writeField follow the member by kind
// alone, without a null test.
constexpr Field textField(quint16 tag, const char* name, QString ApplSettings::*member)
{
    return {tag, Kind::Short, name, member, nullptr};
}
constexpr Field intField(quint16 tag, const char* name, qint32 ApplSettings::*member)
{
    return {tag, Kind::Int, name, nullptr, member};
}
constexpr Field colorField(quint16 tag, const char* name, qint32 ApplSettings::*member)
{
    return {tag, Kind::Long, name, nullptr, member};
}

// A font claims the tags firstTag to firstTag + 7. No plain field may use one of them, because
// fonts are looked up first and the field would not be reached.
struct FontField {
    quint16 firstTag;  // name; then colour, size, height, bold, italic, underline, strike-out
    const char* name;
    ApplFont ApplSettings::*font;
    bool systemMeansToolBar;  // a name "System" stands for the main window's tool-bar font
};

constexpr std::array<FontField, 4> kFonts{{
    {10, "Font of Fields", &ApplSettings::FieldFont, false},
    {34, "Font of Buttons", &ApplSettings::ButtonFont, true},
    {47, "Font of Reports", &ApplSettings::ReportFont, true},
    {55, "Font of Properties", &ApplSettings::PropertyFont, true},
}};

// Indexed by the part number from findFont, so the order has to match readFontPart and writeFont.
constexpr std::array<const char*, 8> kFontParts{"name", "colour", "size",      "height",
                                                "bold", "italic", "underline", "strike-out"};

// The records that are not fonts, in the writer's order; fonts go between them as
// writeAll() says.
const std::array<Field, 3> kHead{{
    textField(5, "Draft Printer", &ApplSettings::DraftPrinter),
    textField(8, "(text without a row)", &ApplSettings::UnusedText),
    textField(9, "Αρχείο BDE", &ApplSettings::BdeFile),
}};
// Written between the button font, which ends at tag 41, and the report font, which starts at 47.
const std::array<Field, 4> kMiddle{{
    colorField(42, "Color of Forms", &ApplSettings::FormColor),
    colorField(43, "Color of Records", &ApplSettings::RecordColor),
    colorField(45, "Color of Properties", &ApplSettings::PropertyColor),
    intField(46, "Grid Rows", &ApplSettings::GridRows),
}};
// Written after the last font, which ends at tag 62. A line added here is read, written and
// labelled without further code; the array's size has to grow with it.
const std::array<Field, 34> kTail{{
    intField(63, "OEM/ANSI", &ApplSettings::OemAnsi),
    intField(66, "Multiuser", &ApplSettings::MultiUser),
    intField(70, "Print Scale %", &ApplSettings::PrintScale),
    intField(72, "Lines per Page", &ApplSettings::LinesPerPage),
    intField(73, "CR+LF=1,CR=2", &ApplSettings::LineEnd),
    intField(74, "Columns per Page", &ApplSettings::ColumnsPerPage),
    intField(75, "Character Set", &ApplSettings::CharacterSet),
    intField(77, "Slow Printer(1/0)", &ApplSettings::SlowPrinter),
    intField(83, "Enlarged Editing (0/1)", &ApplSettings::EnlargedEditing),
    intField(84, "Editing Box Color", &ApplSettings::EditingBoxColor),
    intField(85, "Display Browse Cursor(0/1)", &ApplSettings::DisplayBrowseCursor),
    intField(86, "Seek/Locate(1/2)", &ApplSettings::SeekLocate),
    intField(90, "Reports %", &ApplSettings::ReportScale),
    intField(91, "Use Database (0/1)", &ApplSettings::UseDatabase),
    intField(94, "Ελχ. Ισοσκ. Λ.Ε. (1/0)", &ApplSettings::ErpCheckBalance),
    intField(95, "Ελχ. Συνεργ. Λογ (1/0)", &ApplSettings::ErpCheckPartners),
    intField(96, "Συναλ Απλοί/Συνθ. (1/2)", &ApplSettings::ErpTransactionKind),
    intField(101, "Εμφάνιση Αριθμού Γεγονότος (0/1)", &ApplSettings::ShowEventNumber),
    intField(102, "Use Calendar Control", &ApplSettings::UseCalendarControl),
    intField(104, "Αναζήτηση με Δείκτες/με SQL (0/1)", &ApplSettings::SearchBySql),
    colorField(105, "Color of Fields Border", &ApplSettings::FieldBorderColor),
    intField(106, "PageBreak Flag", &ApplSettings::PageBreak),
    intField(107, "PrintSetup (0/1)", &ApplSettings::PrintSetup),
    intField(109, "Inform Main Menu (0/1)", &ApplSettings::InformMainMenu),
    intField(110, "Fetch Rec Count", &ApplSettings::QueryPageSize),
    intField(111, "Κινήσεις Α.Λ.(1/0)", &ApplSettings::ErpAnalyticMovements),
    intField(120, "Print DateTime", &ApplSettings::PrintDateTime),
    intField(121, "Search From Start", &ApplSettings::SearchFromStart),
    textField(123, "My Buy Url", &ApplSettings::MyBuyUrl),
    textField(124, "Flash Help Url", &ApplSettings::FlashHelpUrl),
    textField(125, "Web Site", &ApplSettings::WebSite),
    textField(126, "Support Mail", &ApplSettings::SupportMail),
    intField(127, "Browser Prog Search", &ApplSettings::BrowserProgSearch),
    intField(128, "Fetch Timeout (sec)", &ApplSettings::FetchTimeout),
}};

// Visits the plain fields for lookups. The writer walks the three tables itself, because fonts go
// between them.
template <typename Visit>
void forEachField(Visit&& visit)
{
    for (const Field& f : kHead)
        visit(f);
    for (const Field& f : kMiddle)
        visit(f);
    for (const Field& f : kTail)
        visit(f);
}

// Null for an unknown tag. The pointer leads into the constant tables, so it stays good after the
// call.
const Field* findField(quint16 tag)
{
    const Field* found = nullptr;
    forEachField([&](const Field& f) {
        if (f.tag == tag)
            found = &f;
    });
    return found;
}

// Sets part only when a font is found: tag 37 lies in the block from 34, so part becomes 3, the
// height.
const FontField* findFont(quint16 tag, int& part)
{
    for (const FontField& font : kFonts) {
        if (tag >= font.firstTag && tag < font.firstTag + 8) {
            part = tag - font.firstTag;
            return &font;
        }
    }
    return nullptr;
}

// The size matters only for the name; the other parts read the width of their type, and
// ReadApplicationFile puts the position right afterwards.
void readFontPart(TRes& res, qint32 size, const FontField& field, int part, ApplSettings& settings)
{
    ApplFont& font = settings.*field.font;
    switch (part) {
    case 0:
        font.Name = res.ReadString(size);
        // Compared exactly; the field font has no such rule.
        font.UseToolBarFont = field.systemMeansToolBar && font.Name == QLatin1String("System");
        break;
    case 1: font.Color = res.ReadLongint(); break;
    case 2: font.Size = res.ReadInt(); break;
    case 3: font.Height = res.ReadInt(); break;
    default: {
        // A set style byte adds the style; styles are never removed.
        const bool set = res.ReadByte() != 0;
        // In the order of parts 4 to 7, hence the index part - 4: tag 15 is part 5 of the field
        // font, which gives styles[1], italic.
        bool* styles[] = {&font.Bold, &font.Italic, &font.Underline, &font.StrikeOut};
        if (set)
            *styles[part - 4] = true;
    }
    }
}

void readField(TRes& res, qint32 size, const Field& field, ApplSettings& settings)
{
    switch (field.kind) {
    case Kind::Short: settings.*field.text = res.ReadString(size); break;
    case Kind::Long: settings.*field.number = res.ReadLongint(); break;
    case Kind::Int: settings.*field.number = res.ReadInt(); break;
    }
}

void writeField(TRes& res, const Field& field, const ApplSettings& settings)
{
    switch (field.kind) {
    case Kind::Short: res.WriteString(field.tag, settings.*field.text); break;
    case Kind::Long: res.WriteLongint(field.tag, settings.*field.number); break;
    case Kind::Int: res.WriteInt(field.tag, settings.*field.number); break;
    }
}

// UseToolBarFont has no record of its own. Reading works it out again from the name, so the name
// must be written unchanged.
void writeFont(TRes& res, const FontField& field, const ApplSettings& settings)
{
    const ApplFont& font = settings.*field.font;
    const quint16 t = field.firstTag;
    res.WriteString(t, font.Name);
    res.WriteLongint(t + 1, font.Color);
    res.WriteInt(t + 2, font.Size);
    res.WriteInt(t + 3, font.Height);
    res.WriteByte(t + 4, font.Bold ? 1 : 0);
    res.WriteByte(t + 5, font.Italic ? 1 : 0);
    res.WriteByte(t + 6, font.Underline ? 1 : 0);
    res.WriteByte(t + 7, font.StrikeOut ? 1 : 0);
}

}  // namespace

void ReadApplicationFile(TRes& res, ApplSettings& settings)
{
    // Has to come before the records, since the version decides whether an integer takes 2 or 4
    // bytes.
    res.Version = res.ReadVersionByte();
    res.ReadKindWord();  // not checked
    ReadResObject(res, {
                           [&](quint16 tag, qint32 size) {
                               // Kept so that the record's end can be worked out after its value
                               // has been read.
                               const qint64 start = res.Position();
                               int part = 0;
                               if (const FontField* font = findFont(tag, part))
                                   readFontPart(res, size, *font, part, settings);
                               else if (const Field* field = findField(tag))
                                   readField(res, size, *field, settings);
                               else
                                   return false;  // skipped by its size
                               // A record whose size disagrees with its kind is not followed into the next
                               // record: reading goes on where its size says it ends.
                               if (res.Position() != start + qint64(quint32(size))) {
                                   // The size is taken as unsigned, so -1 counts as 4294967295 and
                                   // ends up past the end of the file, where it raises, instead of
                                   // moving the position backwards.
                                   if (start + qint64(quint32(size)) > res.Size())
                                       throw EReadError();
                                   // Works in both directions: an integer record of size 2 in a
                                   // version-2 file has 4 bytes read and goes back 2, while one of
                                   // size 6 goes forward 2.
                                   res.SetPosition(start + qint64(quint32(size)));
                               }
                               return true;
                           },
                           {},  // nested objects are not part of the file: skipped whole
                       });
    // These two override whatever the file holds, so they must stay after the reading. Their
    // records, 127 and 75, are still written on saving.
    settings.BrowserProgSearch = 0;
    settings.CharacterSet = 1;
}

void WriteApplicationFile(TRes& res, const ApplSettings& settings)
{
    // Settings read from a version-1 file are thus saved as version 2, with 4-byte integers.
    res.WriteVersionByte(2);
    res.WriteKindWord(kApplicationFileKind);
    for (const Field& f : kHead)
        writeField(res, f, settings);
    writeFont(res, kFonts[0], settings);
    writeFont(res, kFonts[1], settings);
    for (const Field& f : kMiddle)
        writeField(res, f, settings);
    writeFont(res, kFonts[2], settings);
    writeFont(res, kFonts[3], settings);
    for (const Field& f : kTail)
        writeField(res, f, settings);
    res.WriteEndTag();
}

// Fills the settings in place, record by record: when reading raises midway, those already read
// keep their new values.
void LoadApplicationFile(const QString& path, ApplSettings& settings)
{
    std::unique_ptr<TRes> res = TRes::OpenFile(ResolvePath(path));
    res->Handle = -1;  // reading changes nothing: the file is never written back
    ReadApplicationFile(*res, settings);
}

void SaveApplicationFile(const QString& path, const ApplSettings& settings)
{
    const QString real = ResolvePath(path);
    // Asked before CreateFile, so a refused save does not touch the file.
    if (!ResourceSavePermitted())
        throw EFCreateError(real, QStringLiteral("Resource files may not be saved in this session."));
    std::unique_ptr<TRes> res = TRes::CreateFile(real);
    if (res->Handle == -1)
        throw EFCreateError(real, QStringLiteral("The file cannot be created."));
    WriteApplicationFile(*res, settings);
    res->Close();  // the safe write: a temporary file and a rename; raises on failure
}

// For a font the label and the part are joined: tag 36 gives "Font of Buttons: size". An unknown
// tag gives an empty text.
QString ApplicationFileTagName(quint16 tag)
{
    int part = 0;
    if (const FontField* font = findFont(tag, part))
        return QStringLiteral("%1: %2").arg(QString::fromUtf8(font->name),
                                            QLatin1String(kFontParts[std::size_t(part)]));
    if (const Field* field = findField(tag))
        return QString::fromUtf8(field->name);
    return {};
}

}  // namespace zentra
