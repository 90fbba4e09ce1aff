/*
 * Reads the guide's HTML pages from Qt resources to build its contents and to check its links.
 * parse loads one page into a QTextDocument and collects its title, first level-1 heading,
 * anchors, links, pictures and anchored level-2 headings. pages puts the index first, then the
 * pages its links reach. brokenLinks walks every .html file under the guide's resource folder,
 * compares it with that contents, and checks each picture, link and anchor against the resources.
 */
#include "platform/help/guide.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <optional>

namespace platform::help {

namespace {

// A page of the guide as a text document, only to read its title, headings, anchors and links;
// its pictures and style sheet are not loaded.
struct ParsedPage {
    QString title;       // <title>
    QString heading;     // the first level-1 heading
    QStringList anchors; // every id and name of the page
    QStringList links;   // every href, in order
    // Image names as written in the page; they are resolved later against the page's URL.
    QStringList pictures;
    std::vector<std::pair<QString, QString>> headings; // level-2 headings: anchor, text
};

// Maps a qrc URL to the path QFile opens, dropping the scheme and fragment: qrc:/help/x/a.html#b
// becomes :/help/x/a.html.
QString resourcePath(const QUrl& url) {
    return QLatin1Char(':') + url.path();
}

bool isPage(const QUrl& url) {
    return url.scheme() == QLatin1String("qrc") && url.path().endsWith(QLatin1String(".html"));
}

// Returns nullopt only when the resource cannot be opened; a page without headings or links still
// gives a ParsedPage with empty fields.
std::optional<ParsedPage> parse(const QUrl& url) {
    QFile file(resourcePath(url));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    ParsedPage page;
    page.title = document.metaInformation(QTextDocument::DocumentTitle);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The block's first anchor name labels a level-2 heading; a heading without one is left
        // out of headings.
        QString anchor;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            page.anchors += format.anchorNames();
            if (anchor.isEmpty() && !format.anchorNames().isEmpty())
                anchor = format.anchorNames().constFirst();
            if (format.isAnchor() && !format.anchorHref().isEmpty())
                page.links += format.anchorHref();
            if (format.isImageFormat())
                page.pictures += format.toImageFormat().name();
        }
        if (block.blockFormat().headingLevel() == 1 && page.heading.isEmpty())
            page.heading = block.text().simplified();
        if (block.blockFormat().headingLevel() == 2 && !anchor.isEmpty())
            page.headings.emplace_back(anchor, block.text().simplified());
    }
    return page;
}

// Without the fragment, a.html#b and a.html compare equal, both when removing duplicates from the
// contents and when reusing a page already parsed.
QUrl withoutFragment(QUrl url) {
    url.setFragment(QString());
    return url;
}

} // namespace

QUrl Guide::home() const {
    return QUrl(QStringLiteral("qrc:/help/%1/index.html").arg(name_));
}

bool Guide::exists() const {
    return QFile::exists(resourcePath(home()));
}

std::vector<GuidePage> Guide::pages() const {
    std::vector<GuidePage> pages;
    const std::optional<ParsedPage> index = parse(home());
    if (!index)
        return pages;
    // Links are resolved against the index and stripped of fragments, and each page is added once
    // at its first appearance: links to commands.html#open and then commands.html give one entry.
    QList<QUrl> order{home()};
    for (const QString& link : index->links) {
        const QUrl target = withoutFragment(home().resolved(QUrl(link)));
        if (isPage(target) && !order.contains(target))
            order += target;
    }
    for (const QUrl& url : order) {
        // The index is reused rather than parsed again; a page that cannot be read is skipped.
        const std::optional<ParsedPage> parsed = url == home() ? index : parse(url);
        if (!parsed)
            continue;
        GuidePage page{parsed->heading.isEmpty() ? parsed->title : parsed->heading, url, {}};
        for (const auto& [anchor, text] : parsed->headings) {
            QUrl section = url;
            section.setFragment(anchor);
            page.sections.push_back({text, section});
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

QStringList Guide::brokenLinks() const {
    QStringList faults;
    const QString folder = QStringLiteral(":/help/%1").arg(name_);
    if (!exists())
        return {QStringLiteral("%1: no index.html").arg(folder)};
    QSet<QString> listed;
    for (const GuidePage& page : pages())
        listed.insert(page.url.path());

    QDirIterator files(folder, {QStringLiteral("*.html")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // next() gives a path such as :/help/demo/a.html, so "qrc" in front makes
        // qrc:/help/demo/a.html, whose path matches the entries in listed.
        const QUrl url(QStringLiteral("qrc") + files.next());
        const std::optional<ParsedPage> page = parse(url);
        const QString name = url.path();
        if (!page) {
            faults += name + QStringLiteral(": cannot be read");
            continue;
        }
        if (!listed.contains(name))
            faults += name + QStringLiteral(": not reached from the contents");
        for (const QString& picture : page->pictures) {
            const QUrl target = url.resolved(QUrl(picture));
            // A picture that resolves to another scheme is a fault just like one missing from the
            // resources.
            if (target.scheme() != QLatin1String("qrc") || !QFile::exists(resourcePath(target)))
                faults += name + QStringLiteral(": picture ") + picture;
        }
        for (const QString& link : page->links) {
            const QUrl target = url.resolved(QUrl(link));
            if (target.scheme() != QLatin1String("qrc") || !QFile::exists(resourcePath(target))) {
                faults += name + QStringLiteral(": link ") + link;
                continue;
            }
            // A link without a fragment only needs its file to exist. With a fragment, the target
            // page is parsed (or the current one reused) and must declare that anchor among its
            // ids and names.
            if (!target.hasFragment())
                continue;
            const std::optional<ParsedPage> linked =
                withoutFragment(target) == url ? page : parse(withoutFragment(target));
            if (!linked || !linked->anchors.contains(target.fragment()))
                faults += name + QStringLiteral(": anchor ") + link;
        }
    }
    // Empty when nothing failed; one page can appear on several lines, one for each fault.
    return faults;
}

} // namespace platform::help
