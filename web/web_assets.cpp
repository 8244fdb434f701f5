/*
 * Answers a web page's request for a script, style sheet or font by looking its path up in a fixed
 * table of patterns. The matching row gives the content type and either a file under the caller's
 * folder or the style sheet compiled in here. Nothing is cached: each call reads its file again.
 */
#include "web/web_assets.h"

#include <QFile>
#include <QRegularExpression>

namespace zentra {

namespace {

// The pages' own look: readable tables and a menu bar whose sub-menus open on hover.
constexpr char kStylesheet[] = R"(body { margin: 0 16px; font-family: sans-serif; }
#resultTable input { width: 100%; box-sizing: border-box; }
#pager { margin: 8px 0 24px; }
.navbar { margin-top: 8px; }
.dropdown-submenu > .dropdown-menu { display: none; }
.navbar-nav > .dropdown-submenu:hover > .dropdown-menu { display: block; top: 100%; left: 0; margin-top: 0; }
.web-note { margin: 24px 0; font-size: 16px; }
)";

// The version in a pattern is matched but not used: jquery/1.2/ and jquery/9/ in a path both give
// the one installed jquery.min.js.
struct AssetRoute {
    const char* pattern;  // of the request's path
    const char* file;     // under the script packages' folder; empty: kStylesheet
    const char* contentType;
};

// Bootstrap's style sheet names its fonts relative to itself ("../fonts/...").
constexpr AssetRoute kRoutes[] = {
    {R"(^/ajax/libs/jquery/[0-9.]+/jquery\.min\.js$)", "jquery/jquery.min.js", "text/javascript"},
    {R"(^/bootstrap/[0-9.]+/js/bootstrap\.min\.js$)", "bootstrap/js/bootstrap.min.js", "text/javascript"},
    {R"(^/bootstrap/[0-9.]+/css/bootstrap\.min\.css$)", "bootstrap/css/bootstrap.min.css", "text/css"},
    {R"(^/bootstrap/[0-9.]+/fonts/glyphicons-halflings-regular\.woff2$)",
     "bootstrap/fonts/glyphicons-halflings-regular.woff2", "font/woff2"},
    {R"(^/bootstrap/[0-9.]+/fonts/glyphicons-halflings-regular\.woff$)",
     "bootstrap/fonts/glyphicons-halflings-regular.woff", "font/woff"},
    {R"(^/bootstrap/[0-9.]+/fonts/glyphicons-halflings-regular\.ttf$)",
     "bootstrap/fonts/glyphicons-halflings-regular.ttf", "font/ttf"},
    {R"(^/zentraweb/stylesheet\.css$)", "", "text/css"},
};

}  // namespace

std::optional<TWebAsset> ReadWebAsset(const QString& path, const QString& javascriptFolder)
{
    for (const AssetRoute& route : kRoutes) {
        // The pattern only selects a row; no part of the request's path enters the file name
        // opened below.
        if (!QRegularExpression(QLatin1String(route.pattern)).match(path).hasMatch())
            continue;
        // The first member is a whole header line without its line end, such as "Content-type:
        // text/css".
        TWebAsset asset{QByteArray("Content-type: ") + route.contentType, {}};
        if (!*route.file) {
            asset.bytes = QByteArray(kStylesheet);
            return asset;
        }
        QFile source(javascriptFolder + u'/' + QLatin1String(route.file));
        // A known path whose file cannot be opened gives the same empty result as an unknown path.
        if (!source.open(QIODevice::ReadOnly))
            return std::nullopt;
        asset.bytes = source.readAll();
        return asset;
    }
    return std::nullopt;
}

}  // namespace zentra
