/*
 * Packs files into an MSZIP cabinet and reads cabinets held in memory, turning the GLib calls of
 * libgcab into exceptions. Reading starts with load(), which ties the parsed cabinet to its
 * stream, and namesOf() then lists the entries for both reading functions. Writing collects its
 * entries in one cabinet folder before it opens the target, so a bad name or source leaves the
 * target untouched. Each failing GLib call fills a GErrorHolder, whose text fail() puts into an
 * ECabinetError.
 */
#include "admin/packages/cabinet.h"

#include "storage/resources/project_folders.h"

// GLib's headers name members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libgcab.h>
#pragma pop_macro("signals")

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace zentra {

namespace {

// Drops one reference instead of destroying the object, so an object that a cabinet or folder also
// holds lives on there.
struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using GOwned = std::unique_ptr<T, GObjectUnref>;

// A GLib call must be given a GError pointer that is still null, so a holder can serve several
// calls only while each failure ends the function.
struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
    QString message() const { return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error"); }
};

// The message is copied into the exception before unwinding destroys the caller's holder and frees
// the GError.
[[noreturn]] void fail(const QString& what, const GErrorHolder& error)
{
    throw ECabinetError(what + QStringLiteral(": ") + error.message());
}

GOwned<GFile> fileFor(const QString& path)
{
    return GOwned<GFile>(g_file_new_for_path(QFile::encodeName(path).constData()));
}

// The cabinet loaded from memory; the stream stays with it, since extraction reads it again.
struct LoadedCabinet {
    // Members are destroyed in reverse order, so the cabinet goes before the stream it reads from;
    // keep the stream declared first.
    GOwned<GInputStream> stream;
    GOwned<GCabCabinet> cabinet;
};

LoadedCabinet load(const QByteArray& bytes)
{
    LoadedCabinet loaded;
    GBytes* data = g_bytes_new(bytes.constData(), static_cast<gsize>(bytes.size()));
    loaded.stream.reset(g_memory_input_stream_new_from_bytes(data));
    // The stream holds its own reference to the bytes, so only this function's reference is
    // dropped here. g_bytes_new copied the data, so the caller's array need not outlive the load.
    g_bytes_unref(data);
    loaded.cabinet.reset(gcab_cabinet_new());
    GErrorHolder error;
    if (!gcab_cabinet_load(loaded.cabinet.get(), loaded.stream.get(), nullptr, &error.error))
        fail(QStringLiteral("Cannot read the cabinet"), error);
    return loaded;
}

// Lists folder by folder: folders holding a, b and then c give a, b, c. A cabinet without a folder
// array gives an empty list.
QStringList namesOf(GCabCabinet* cabinet)
{
    QStringList names;
    GPtrArray* folders = gcab_cabinet_get_folders(cabinet);
    for (guint i = 0; folders && i < folders->len; ++i) {
        auto* folder = static_cast<GCabFolder*>(g_ptr_array_index(folders, i));
        GSList* files = gcab_folder_get_files(folder);
        for (GSList* at = files; at; at = at->next)
            names << QString::fromUtf8(gcab_file_get_name(static_cast<GCabFile*>(at->data)));
        // Frees only the list cells; the entries still belong to their folder.
        g_slist_free(files);
    }
    return names;
}

}  // namespace

void WriteCabinet(const QString& cabinetPath, const std::vector<CabinetSource>& files)
{
    GOwned<GCabCabinet> cabinet(gcab_cabinet_new());
    GOwned<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
    for (const CabinetSource& source : files) {
        if (!IsPlainFileName(source.name))
            throw ECabinetError(
                QStringLiteral("\"%1\" is no plain file name for the cabinet %2").arg(source.name, cabinetPath));
        GOwned<GFile> input = fileFor(source.path);
        GOwned<GCabFile> entry(gcab_file_new_with_file(source.name.toUtf8().constData(), input.get()));
        GErrorHolder error;
        // FALSE keeps the call from descending into directories.
        if (!gcab_folder_add_file(folder.get(), entry.get(), FALSE, nullptr, &error.error))
            fail(QStringLiteral("Cannot add %1 to the cabinet %2").arg(source.path, cabinetPath), error);
    }
    GErrorHolder error;
    if (!gcab_cabinet_add_folder(cabinet.get(), folder.get(), &error.error))
        fail(QStringLiteral("Cannot make the cabinet %1").arg(cabinetPath), error);

    // g_file_replace writes beside the target and renames it over on close.
    GOwned<GFile> target = fileFor(cabinetPath);
    // No backup is asked for. The new content takes the target's place only when this stream is
    // closed, so both ways out below close it explicitly.
    GOwned<GFileOutputStream> output(
        g_file_replace(target.get(), nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &error.error));
    if (!output)
        fail(QStringLiteral("Cannot create the cabinet %1").arg(cabinetPath), error);
    if (!gcab_cabinet_write_simple(cabinet.get(), G_OUTPUT_STREAM(output.get()), nullptr, nullptr, nullptr,
                                   &error.error)) {
        // Closed cancelled, the half-written file is dropped and the old one stays.
        GOwned<GCancellable> cancel(g_cancellable_new());
        // Releasing an open output stream closes it normally, which would put the half-written
        // cabinet in place; cancelling first prevents that.
        g_cancellable_cancel(cancel.get());
        // The close needs a holder of its own, because the first one already carries the write
        // error that is to be reported.
        GErrorHolder ignored;
        g_output_stream_close(G_OUTPUT_STREAM(output.get()), cancel.get(), &ignored.error);
        fail(QStringLiteral("Cannot write the cabinet %1").arg(cabinetPath), error);
    }
    // A failed flush or rename shows up only in this result, so the write counts as done only
    // after it.
    if (!g_output_stream_close(G_OUTPUT_STREAM(output.get()), nullptr, &error.error))
        fail(QStringLiteral("Cannot finish the cabinet %1").arg(cabinetPath), error);
}

QStringList CabinetFileNames(const QByteArray& cabinet)
{
    return namesOf(load(cabinet).cabinet.get());
}

QStringList ExtractCabinet(const QByteArray& cabinet, const QString& folder)
{
    LoadedCabinet loaded = load(cabinet);
    const QStringList names = namesOf(loaded.cabinet.get());
    // Both separators are refused on every platform, so a name such as a\b or a/b can't lead out
    // of the target folder or into a subfolder.
    for (const QString& name : names)
        if (!IsPlainFileName(name) || name.contains(u'\\') || name.contains(u'/'))
            throw ECabinetError(QStringLiteral("The cabinet holds \"%1\", which is no plain file name").arg(name));
    if (!QFileInfo(folder).isDir())
        throw ECabinetError(QStringLiteral("The folder %1 does not exist").arg(folder));
    GOwned<GFile> target = fileFor(folder);
    GErrorHolder error;
    if (!gcab_cabinet_extract_simple(loaded.cabinet.get(), target.get(), nullptr, nullptr, nullptr, &error.error))
        fail(QStringLiteral("Cannot unpack the cabinet into %1").arg(folder), error);
    return names;
}

}  // namespace zentra
