#pragma once
// A program's built-in guide: HTML pages compiled into the program as resources under
// :/help/<name>/, with index.html as the contents page. The pages link to one another by relative
// names ("commands.html#open") and show pictures of their own folder; the same files are installed
// as HTML for reading outside the program.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace platform::help {

struct GuideSection {
    QString title;
    QUrl url; // the page with the section's anchor
};

struct GuidePage {
    QString title; // the page's first <h1>, else its <title>
    QUrl url;
    std::vector<GuideSection> sections; // the page's <h2 id="..."> headings, in order
};

class Guide {
public:
    explicit Guide(QString name) : name_(std::move(name)) {}

    const QString& name() const { return name_; }
    // qrc:/help/<name>/index.html
    QUrl home() const;
    bool exists() const;
    // The contents: the index page, then every page it links to, in the order of its links.
    std::vector<GuidePage> pages() const;
    // What does not resolve among the links and pictures of all pages of the guide: a link to a
    // page or picture that is not there, to an anchor the page does not have, to anything outside
    // the guide (the guide works without a network), and a page the contents does not reach. One
    // line per fault, naming the page and the link; empty when the guide is whole.
    QStringList brokenLinks() const;

private:
    QString name_;
};

} // namespace platform::help
