#pragma once
// The form file (".FM", record 10000) and its overlays ("E_<name>.FR", "EE_<name>.FR"):
// reading builds a form from the file and then lets each overlay change its tags and add
// code, help lines, data groups, panels and controls; writing stores the form whole in
// the current format (version 4). Files of versions 1 to 3 are read as they were written.

#include "platform/base/exception.h"

#include <QString>
#include <QStringList>

namespace zentra {

class TDForm;
class TRes;
class TZThread;

// A form file that cannot be read: which file and what is wrong with it.
class EFormFileError : public Exception {
public:
    EFormFileError(QString file, QString fault);
    const QString& File() const { return m_file; }
    const QString& Fault() const { return m_fault; }

private:
    QString m_file;
    QString m_fault;
};

inline constexpr quint8 kFormFileVersion = 4;

// Where the files of a form lie: the resource name ("CUSTOMERS_B.FM") is looked up in
// `folder` whatever the letter case of the names on disk.
struct FormFileLocation {
    QString Folder;
    QString ResourceName;
    struct Files {
        QString Form;  // empty when the form file is missing
        // The overlays that exist ("E_" first, then "EE_"); none for a name without ".FM".
        QStringList Overlays;
    };
    Files Find() const;  // the form file and its overlays under one look at the folder
    // The form file's name and its overlays' ("E_<name>.FR", "EE_<name>.FR").
    QStringList FileNames() const;
    QStringList OverlayPaths() const;
    QString FormPath() const;
};

// Where `session` reads the form `resourceName`: the project's folder as ProjectFolderToRead
// gives it, so a client of a server elsewhere fetches the form and its overlays on their
// first use in the session. Without a session's application the folder is empty.
FormFileLocation SessionFormLocation(TZThread* session, const QString& resourceName);

// Builds `form` from its file and overlays, and only builds it: a passive tree of elements
// holding what the files say. No code is compiled, no event fires and no link is evaluated
// (the open steps do that: LinkReadGroups, CompileReadFormCode). Raises EFormFileError
// naming the file and the fault when the form file is missing, truncated or malformed;
// nothing the form built before the fault is kept by the caller.
void LoadFormResource(TDForm& form, const FormFileLocation& location);
// The same from the files `location` was found to have.
void LoadFormResource(TDForm& form, const FormFileLocation& location, const FormFileLocation::Files& files);

// Reads one form file's stream into the form (the pass of one file).
void ReadFormStream(TDForm& form, TRes& res);

// The open's step after reading: the open arguments (from the data source on) go to every
// data group, and the open's link expression to each top-level group in place of the one
// its file holds.
void LinkReadGroups(TDForm& form, const QString& linkExpression, const QStringList& openArguments);

// Writes the form to `res` in the current format. With `contentsOnly` the form's own
// geometry, colour, tab placement, title, help context and form-level controls are left out.
void WriteFormStream(const TDForm& form, TRes& res, bool contentsOnly);
// Writes the form file at `path` (through a temporary file and a rename).
void SaveFormResource(const TDForm& form, const QString& path, bool contentsOnly);

}  // namespace zentra
