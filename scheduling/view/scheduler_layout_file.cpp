/*
 * Turns a layout's script into a resource record stream and back. Writing lays down the header,
 * the script record and the end tag in the order the reading steps take them.
 */
#include "scheduling/view/scheduler_layout_file.h"

#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <exception>

namespace zentra::sched {

QString ReadSchedulerLayout(TRes& res)
{
    // Declared outside the try, so a throw further on still returns a script record already read.
    QString script;
    try {
        res.SetPosition(0);
        res.ReadVersionByte();
        res.ReadKindWord();
        ReadResObject(res, {[&](quint16 tag, qint32 size) {
                                if (tag != kLayoutScriptTag)
                                    return false;
                                script = res.ReadAnsiString(size);
                                return true;
                            },
                            {}});
    } catch (const std::exception&) {
        // A damaged file: the screen runs with what was read before the fault.
    }
    return script;
}

void WriteSchedulerLayout(TRes& res, const QString& script)
{
    res.WriteVersionByte(kLayoutVersion);
    res.WriteKindWord(kLayoutKind);
    res.WriteAnsiString(kLayoutScriptTag, script);
    res.WriteEndTag();
}

}  // namespace zentra::sched
