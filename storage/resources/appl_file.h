#pragma once
// The application file "ZENTRA.APL": a resource record stream of kind 30000 that holds
// the application settings, one record per setting, in a fixed order.

#include "core/config/appl_settings.h"

#include <QString>

namespace zentra {

class TRes;

// Reads the file's version byte (a version-1 file holds 2-byte integer records), its kind
// word (not checked) and its records up to the end tag into `settings`. Unknown records
// are skipped by their size. After a complete read "Browser Prog Search" is 0 and
// "Character Set" 1. A stream that ends early raises EReadError; the settings read so far
// are kept.
void ReadApplicationFile(TRes& res, ApplSettings& settings);

// Appends a whole version-2 file to `res`: version byte, kind word, every record
// whatever its value, end tag.
void WriteApplicationFile(TRes& res, const ApplSettings& settings);

// Reads the file at `path` (never writing it back). Raises EInOutError when it cannot be
// read and EReadError when it is truncated.
void LoadApplicationFile(const QString& path, ApplSettings& settings);
// Replaces the file at `path` through the stream's safe write (a temporary file and a
// rename): a failure raises and leaves the stored file as it was. The file is written
// only while the application's resource save permission allows it.
void SaveApplicationFile(const QString& path, const ApplSettings& settings);

// The setting a record tag of the file stands for ("Draft Printer", "Font of Fields:
// name"); empty for a tag the file does not know.
QString ApplicationFileTagName(quint16 tag);

}  // namespace zentra
