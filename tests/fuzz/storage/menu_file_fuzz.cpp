// Fuzz target of the menu-file reader. Any input gives a menu (perhaps empty) and never
// crashes; what it gives is a valid menu: written and read again it reads without a
// problem, and a second round gives the very same bytes. The same input read as menu
// text (its lines) gives a menu too, and writing that menu as text and reading it again
// never crashes (words inside notes may read back differently: the format allows it).

#include "core/menus/menu_text.h"
#include "storage/resources/menu_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const MenuFileContent first = ReadMenuFile(bytes);
    const QByteArray written = MenuFileBytes(first.Menu);
    const MenuFileContent second = ReadMenuFile(written);
    if (!second.Problem.isEmpty())
        std::abort();
    if (MenuFileBytes(second.Menu) != written)
        std::abort();

    const MenuTextResult text = ParseMenuText(QString::fromLatin1(bytes).split(u'\n'));
    MenuTree fromText;
    fromText.Items = text.Items;
    ParseMenuText(WriteMenuText(fromText));
    return 0;
}
