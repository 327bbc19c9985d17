// The element records at scale: a page of 200,000 links and 20,000 images, and one a tenth of
// that. Per size, medians of several runs: the snapshot script as the browser runs it (lists and
// records in one transfer) against the same script without the records, as it was before them
// (the reference, measured in the same run); reading the result; and the analyses over the
// records (link check addresses, script marks against a served read, alt-text triage, report).
// The analyses must stay linear: ten times the elements at most about twelve times the time.

#include "browser/addressuses.h"
#include "browser/alttriage.h"
#include "browser/browserpage.h"
#include "browser/nodecreators.h"
#include "browser/pagelists.h"
#include "browser/pagemarks.h"
#include "browser/pagereport.h"
#include "browser/pagesnapshot.h"
#include "browser/scriptresultreader.h"
#include "browser/webbrowser.h"
#include "common/measure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonValue>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

namespace {

// The snapshot script without the records: the lists' values only.
QString listsOnlyScript() {
    // Each method is taken from its prototype once and run through call.call, so a property of the
    // same name on the document or an element is not consulted. With two attributes the values lie
    // flat in pairs, src0, alt0, src1, alt1, which is why the array starts at twice the count.
    // Elements outside the HTML namespace are skipped, so k can end below that size and the length
    // is cut to it. The result is one JSON string, handed over as a single value.
    return QStringLiteral(R"JS((function () {
  var byTag = Document.prototype.getElementsByTagName;
  var hasAttr = Element.prototype.hasAttribute;
  var call = Function.prototype.call;
  var stringify = JSON.stringify;
  var toStr = String;
  var doc = document;
  var html = 'http://www.w3.org/1999/xhtml';
  if (!doc) return null;
  function read(tag, a, b) {
    var list = call.call(byTag, doc, tag);
    var n = list.length;
    var out = new Array(n * (b ? 2 : 1));
    var k = 0;
    for (var i = 0; i < n; i++) {
      var el = list[i];
      if (el.namespaceURI !== html) continue;
      var v = el[a];
      out[k++] = v == null ? '' : toStr(v);
      if (b) { var w = el[b]; out[k++] = w == null ? '' : toStr(w); }
    }
    out.length = k;
    return out;
  }
  function hasAlt() {
    var list = call.call(byTag, doc, 'img');
    var n = list.length;
    var out = new Array(n);
    var k = 0;
    for (var i = 0; i < n; i++) {
      var el = list[i];
      if (el.namespaceURI !== html) continue;
      out[k++] = call.call(hasAttr, el, 'alt') ? '1' : '';
    }
    out.length = k;
    return out;
  }
  return stringify({a: read('a', 'href'), img: read('img', 'src', 'alt'),
                    meta: read('meta', 'name', 'content'), link: read('link', 'href'),
                    imgAlt: hasAlt()});
})())JS");
}

// The markup depends on the two counts alone, so every run of a size loads the same bytes. Link 98
// goes to section-1/article-98.html: the sections repeat after 97, but no two links share an
// address.
QByteArray page(int anchors, int images) {
    QByteArray html = "<!DOCTYPE html><html><head><title>bench</title>\n"
                      "<meta name=\"robots\" content=\"index\">\n"
                      "<link rel=\"stylesheet\" href=\"css/site.css\">\n"
                      // A page with a script: the headless shell starts our world's watch of
                      // the page's scripts only once the page runs one.
                      "<script>document.documentElement.lang = 'en';</script>\n</head><body>\n";
    // In paragraphs of 50, as a page of that many links has them: one paragraph of 220,000
    // inline elements is laid out again whole at each of the parser's yields, which takes the
    // engine minutes and gigabytes, none of it ours to measure.
    for (int i = 0; i < anchors; ++i)
        html += QByteArray(i % 50 ? "" : "<p>\n") + "<a href=\"https://www.example.org/section-" +
                QByteArray::number(i % 97) + "/article-" + QByteArray::number(i) +
                ".html\">article " + QByteArray::number(i) + "</a>\n";
    // The counter starts again at 0, so the first image opens a paragraph of its own; a new p
    // start tag closes the one before it, and no end tags are needed. Images 0, 3, 6 and so on get
    // no alt attribute, 6,667 of 20,000.
    for (int i = 0; i < images; ++i)
        html += QByteArray(i % 50 ? "" : "<p>\n") + "<img src=\"images/photo-" +
                QByteArray::number(i) + ".jpg\"" +
                (i % 3 ? " alt=\"photo " + QByteArray::number(i) + "\"" : QByteArray()) + ">\n";
    html += "</body></html>\n";
    return html;
}

// Records as the script makes them for the generated page, without the engine: the analyses'
// scaling, part by part, free of the engine's noise.
PageSnapshot syntheticPage(int anchors, int images) {
    PageSnapshot s;
    // Takes the index from the list's size before appending, so a record's index is always its
    // position. Anchors are added first: with 20,000 of them, image 0 has index 20,000.
    const auto add = [&s](ElementRecord::Kind kind, const QByteArray &value, const QByteArray &text,
                          bool hasAlt) {
        ElementRecord r;
        r.kind = kind;
        r.index = int(s.records.size());
        r.value = value;
        r.written = value;
        r.text = text;
        r.hasAlt = hasAlt;
        s.records.append(r);
    };
    for (int i = 0; i < anchors; ++i) {
        const QByteArray href = "https://www.example.org/section-" + QByteArray::number(i % 97) +
                                "/article-" + QByteArray::number(i) + ".html";
        s.anchorHrefs.append(href);
        add(ElementRecord::Kind::Anchor, href, "article " + QByteArray::number(i), false);
    }
    for (int i = 0; i < images; ++i) {
        const QByteArray src = "file:///tmp/images/photo-" + QByteArray::number(i) + ".jpg";
        const QByteArray alt = i % 3 ? "photo " + QByteArray::number(i) : QByteArray();
        // images and imageHasAlt must grow together, one entry per image. The flag is what tells
        // an image without the attribute from one whose alt is empty, since both have an empty alt
        // value here.
        s.images.append({src, alt});
        s.imageHasAlt.append(i % 3 != 0);
        add(ElementRecord::Kind::Image, src, alt, i % 3 != 0);
    }
    s.scripts = PageSnapshot::Scripts::Some;
    return s;
}

// One median per analysis, in ms. total() adds the four medians, so it is not the median of whole
// passes.
struct Parts final {
    double uses = 0, marks = 0, triage = 0, report = 0;
    double total() const { return uses + marks + triage + report; }
};

// Times each analysis by itself. The served copy, the lists and the axe result are made once,
// before the first timing, so their cost is in none of the four figures.
Parts analysesOf(const PageSnapshot &page, int runs) {
    PageSnapshot served = page;
    served.records.clear();
    for (qsizetype i = 0; i < page.records.size(); ++i) {
        // Leaves out positions 3, 13, 23 and so on: of 22,000 records 19,800 stay. The copies keep
        // their original index, so in the served list index and position part ways from the first
        // gap on.
        if (i % 10 != 3)
            served.records.append(page.records.at(i));
    }
    const PageLists lists = PageLists::build(page);
    AltTriage::AxeResult axe{true, QString(), {}};
    // Every seventh record gets a violation, whether it is a link or an image and whatever its
    // alt. That is 3,143 nodes for 22,000 records and 31,429 for 220,000, so this input grows
    // tenfold along with the page.
    for (qsizetype i = 0; i < page.records.size(); i += 7)
        axe.nodes.append({int(i), "image-alt", AltTriage::AxeNode::Outcome::Violation, "critical",
                          QStringLiteral("Images must have alternative text"),
                          QStringLiteral("Element does not have an alt attribute"), QString()});
    Parts p;
    p.uses = Measure::medianMs(runs, [&] { (void)AddressUses::of(page.records); });
    // The comparison is inside the timed part because the marked lines are made from its result;
    // the figure is for one comparison and a pass over each marked list.
    p.marks = Measure::medianMs(runs, [&] {
        const PageMarks::RecordComparison c = PageMarks::compare(page.records, served.records);
        for (const PageMarks::MarkedList &list : PageMarks::markedLists())
            (void)PageMarks::linesMade(list, lists.hyperlinks, page.records, c.made);
    });
    p.triage = Measure::medianMs(runs, [&] { (void)AltTriage::triage(page.records, axe); });
    p.report = Measure::medianMs(runs, [&] {
        (void)PageReport::build(lists, page, {served, true, QString()}, axe);
    });
    return p;
}

// Medians in ms for one page size, except records, which is the count from the last snapshot read.
struct Figures final {
    double load = 0, script = 0, listsOnly = 0, parse = 0, analyses = 0;
    qsizetype records = 0;
};

// Returns the ms from handing over the script to its value arriving, so the transfer is included.
// The callback writes to locals by reference, which holds because the function does not return
// before the callback has run. Pass nullptr to drop the value; one that is not a string reads as
// empty.
double runScript(WebBrowser &browser, const QString &script, QString *result) {
    bool have = false;
    QElapsedTimer t;
    t.start();
    browser.page()->runJavaScript(script, nullptr, [&](const QJsonValue &v) {
        if (result)
            *result = v.toString();
        have = true;
    });
    while (!have)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return double(t.nsecsElapsed()) / 1e6;
}

// Each run goes through load, both scripts, reading the result and the analyses, each with its own
// time. The first failure ends the measurement with false, and the medians are written to f only
// after all runs have succeeded.
bool measure(WebBrowser &browser, const QString &file, int runs, Figures &f) {
    QList<double> load, script, listsOnly, parse, analyses;
    for (int run = 0; run < runs; ++run) {
        // The spy has to be in place before Navigate, or a completion signalled early would go
        // uncounted.
        QSignalSpy done(&browser, &WebBrowser::DocumentComplete);
        QElapsedTimer t;
        t.start();
        browser.Navigate(QUrl::fromLocalFile(file).toString());
        if (!done.wait(300000))
            return false;
        load.append(double(t.nsecsElapsed()) / 1e6);
        // The two scripts in turns, so neither always runs on a warmer engine.
        QString result;
        // Even runs start with the records, odd ones with the lists only. An odd number of runs
        // leaves the records first once more often: three times of the default five.
        if (run % 2) {
            listsOnly.append(runScript(browser, listsOnlyScript(), nullptr));
            script.append(runScript(browser, PageSnapshot::script(), &result));
        } else {
            script.append(runScript(browser, PageSnapshot::script(), &result));
            listsOnly.append(runScript(browser, listsOnlyScript(), nullptr));
        }
        t.restart();
        const auto snapshot = PageSnapshot::fromJson(result.toUtf8());
        // The figure covers the conversion to UTF-8 as well as the parsing. It is stored before
        // the check, which does no harm to the medians because a failed parse gives up the whole
        // measurement.
        parse.append(double(t.nsecsElapsed()) / 1e6);
        if (!snapshot)
            return false;
        f.records = snapshot->records.size();
        // A served read that lacks every tenth link and holds one more: both sides differ.
        PageSnapshot served = *snapshot;
        served.records.clear();
        for (qsizetype i = 0; i < snapshot->records.size(); ++i) {
            if (i % 10 != 3)
                served.records.append(snapshot->records.at(i));
        }
        // The extra record is a copy of record 1, which the loop has kept, so the served read
        // holds it twice. value() gives a default record instead of failing if the page has fewer
        // than two.
        served.records.append(snapshot->records.value(1));
        served.scripts = PageSnapshot::Scripts::Some;
        const PageLists lists = PageLists::build(*snapshot);
        // Restarted after the served copy and the lists are built, so neither counts as analysis.
        t.restart();
        const QList<AddressUse> uses = AddressUses::of(snapshot->records);
        const PageMarks::RecordComparison c = PageMarks::compare(snapshot->records, served.records);
        qsizetype marked = 0;
        for (const PageMarks::MarkedList &list : PageMarks::markedLists())
            marked +=
                PageMarks::linesMade(list, lists.hyperlinks, snapshot->records, c.made).size();
        // The axe result is empty and AltTriage::triage is not called in this span, so the
        // analyses figure here is not the same sum as Parts::total().
        const QJsonObject report =
            PageReport::build(lists, *snapshot, {served, true, QString()}, AltTriage::AxeResult{});
        analyses.append(double(t.nsecsElapsed()) / 1e6);
        // The counts also keep the work honest: with a tenth of the records missing from the
        // served read some lines must be marked, and a run that found none would have timed
        // nothing of use.
        if (uses.isEmpty() || marked == 0 || report.isEmpty())
            return false;
    }
    f.load = Measure::median(load);
    f.script = Measure::median(script);
    f.listsOnly = Measure::median(listsOnly);
    f.parse = Measure::median(parse);
    f.analyses = Measure::median(analyses);
    return true;
}

// The cost of knowing what the scripts did, for the page of 200,000 links: the page's load, its
// snapshot read and the analyses, on a page without the watch of its scripts and on one with it
// (the engine keeping creation stacks, our observer, the watch read with the snapshot, the
// comparison confirmed against it), in alternating runs. `leftOver` drops every hundredth record
// from the served read, so 1% of the records are asked of the engine (NodeCreators).
struct ProvenanceCost final {
    // Medians in ms. creators is a part of watched, not an addition to it.
    double plain = 0, watched = 0, creators = 0;
};

// Makes `runs` passes on each of two pages that live through all of them and differ only in
// watchScripts. Both do the same steps within the timed span, the served copy included, so the
// difference is the watch and what follows from it. Returns false as soon as one pass can't be
// read.
bool provenanceCost(const QString &file, int runs, bool leftOver, ProvenanceCost &out) {
    BrowserPage::Options plainOptions;
    BrowserPage::Options watchOptions;
    watchOptions.watchScripts = true;
    BrowserPage plain(plainOptions, nullptr);
    BrowserPage watched(watchOptions, nullptr);
    QList<double> plainMs, watchedMs, creatorsMs;
    for (int run = 0; run < 2 * runs; ++run) {
        // Gives watched, plain, plain, watched, and then the same again: run 2 has an even number
        // but an odd half, so it is plain. Each pair of runs holds one of each kind, and neither
        // kind always goes first.
        const bool watch = (run % 2 == 0) == (run / 2 % 2 == 0);
        BrowserPage &page = watch ? watched : plain;
        QElapsedTimer t;
        t.start();
        bool loaded = false;
        const QMetaObject::Connection c =
            QObject::connect(&page, &BrowserPage::loadFinished, &page,
                             [&loaded](const BrowserPage::LoadResult &) { loaded = true; });
        page.load(QUrl::fromLocalFile(file));
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The slot refers to this pass's loaded flag. Left connected, it would write to a variable
        // that no longer exists when the same page loads again.
        QObject::disconnect(c);
        // Read as the window reads it: in pieces (the whole is more than one protocol message
        // may hold).
        std::optional<QByteArray> result;
        bool have = false;
        ScriptResultReader::read(&page, PageSnapshot::script(), &page,
                                 [&](std::optional<QByteArray> v) {
                                     result = std::move(v);
                                     have = true;
                                 });
        while (!have)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        auto snapshot = result ? PageSnapshot::fromJson(*result) : std::nullopt;
        // A snapshot whose watch state is not the one asked for is refused, since its time would
        // be counted under the wrong kind.
        if (!snapshot || snapshot->provenance.watched != watch) {
            std::fprintf(stderr, "no snapshot (%s, %lld bytes, watch %d)\n",
                         !result    ? "no value"
                         : snapshot ? "watch differs"
                                    : "not read",
                         result ? static_cast<long long>(result->size()) : 0LL, int(watch));
            return false;
        }
        PageSnapshot served = *snapshot;
        served.records.clear();
        for (qsizetype i = 0; i < snapshot->records.size(); ++i) {
            // Without leftOver the served read equals the snapshot. With it positions 3, 103, 203
            // and so on are missing, 2,200 of 220,000.
            if (!leftOver || i % 100 != 3)
                served.records.append(snapshot->records.at(i));
        }
        served.scripts = PageSnapshot::Scripts::Some;
        const PageLists lists = PageLists::build(*snapshot);
        PageMarks::RecordComparison comparison =
            PageMarks::compare(snapshot->records, served.records, &snapshot->provenance);
        // Turns the flags, one per record, into the list of positions to ask the engine about:
        // false, true, true becomes 1, 2.
        QList<int> made;
        for (qsizetype i = 0; i < comparison.made.size(); ++i) {
            if (comparison.made.at(i))
                made.append(int(i));
        }
        double creators = 0;
        // The plain page has no watch to ask, and with nothing made there is no question to put.
        // creators then stays 0, and a watched pass still records that 0 in its median.
        if (watch && !made.isEmpty()) {
            QElapsedTimer named;
            named.start();
            bool done = false;
            NodeCreators::read(
                &page, made, &page,
                [&](const QList<ScriptProvenance::Made> &found, bool cut, qsizetype unasked) {
                    ScriptProvenance::named(snapshot->provenance, made, found, cut, unasked);
                    done = true;
                });
            // The wait has to end before confirm below, which takes the provenance that the
            // callback hands to ScriptProvenance::named.
            while (!done)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            creators = double(named.nsecsElapsed()) / 1e6;
        }
        PageMarks::confirm(comparison, snapshot->provenance, served);
        const QJsonObject report =
            PageReport::build(lists, *snapshot, {served, true, QString()}, AltTriage::AxeResult{});
        if (report.isEmpty())
            return false;
        const double total = double(t.nsecsElapsed()) / 1e6;
        (watch ? watchedMs : plainMs).append(total);
        if (watch)
            creatorsMs.append(creators);
    }
    out.plain = Measure::median(plainMs);
    out.watched = Measure::median(watchedMs);
    out.creators = Measure::median(creatorsMs);
    return true;
}

} // namespace

// The first argument is the number of runs, at least 1, so text that is no number also gives 1.
// The second may be "analyses", to stop after the made records, or "provenance", to measure the
// cost of the watch; any other word is ignored and the page measurements run. The made records are
// analysed first in every case.
int main(int argc, char **argv) {
    // The platform and the attribute must both be set before the QApplication is constructed. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    const int sizes[2][2] = {{20000, 2000}, {200000, 20000}};
    // The analyses alone on records made here, five runs each.
    Parts parts[2];
    for (int s = 0; s < 2; ++s)
        parts[s] = analysesOf(syntheticPage(sizes[s][0], sizes[s][1]), 5);
    std::printf("analyses on made records (medians of 5, ms): link addresses, script marks, "
                "alt triage, report\n");
    for (int s = 0; s < 2; ++s)
        std::printf("%6d links, %5d images: %.1f, %.1f, %.1f, %.1f = %.1f\n", sizes[s][0],
                    sizes[s][1], parts[s].uses, parts[s].marks, parts[s].triage, parts[s].report,
                    parts[s].total());
    // Exactly linear work would give 10, so the goal leaves a fifth on top for noise and caches.
    std::printf("analyses on made records, 10x the elements           %.1fx (goal <= 12)\n",
                parts[1].total() / parts[0].total());
    if (argc > 2 && qstrcmp(argv[2], "analyses") == 0)
        return 0;
    if (argc > 2 && qstrcmp(argv[2], "provenance") == 0) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("page.html"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(page(sizes[1][0], sizes[1][1])) < 0)
            return 1;
        // Closing writes out what is still buffered; the engine opens the file by its path and
        // must find it whole.
        f.close();
        for (const bool leftOver : {false, true}) {
            ProvenanceCost cost;
            if (!provenanceCost(file, runs, leftOver, cost)) {
                std::fprintf(stderr, "the page of %d links was not read\n", sizes[1][0]);
                return 1;
            }
            // The ratio is of whole passes: 1,000 ms without the watch and 1,150 ms with it would
            // print 1.15x and meet the goal.
            std::printf("200,000 links%s, medians of %d (ms): load, snapshot and analyses %.0f "
                        "without the watch, %.0f with it (engine asked %.0f): %.2fx (goal <= "
                        "1.2)\n",
                        leftOver ? ", 1% left over" : "", runs, cost.plain, cost.watched,
                        cost.creators, cost.watched / cost.plain);
        }
        return 0;
    }

    // The order of these declarations matters at the end: the browser goes first, then the
    // container it was given, and the folder with the loaded pages last.
    QTemporaryDir dir;
    Figures figures[2];
    QWidget container;
    new QStackedLayout(&container);
    container.resize(1024, 768);
    container.show();
    WebBrowser browser(&container);
    for (int s = 0; s < 2; ++s) {
        const QString file = dir.filePath(QStringLiteral("page-%1.html").arg(s));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(page(sizes[s][0], sizes[s][1])) < 0)
            return 1;
        f.close();
        if (!measure(browser, file, runs, figures[s])) {
            std::fprintf(stderr, "the page of %d links was not read\n", sizes[s][0]);
            return 1;
        }
    }
    std::printf("runs %d per size (medians, ms)\n", runs);
    for (int s = 0; s < 2; ++s) {
        const Figures &f = figures[s];
        std::printf("%6d links, %5d images: %lld records; load %.0f, script %.0f (lists only "
                    "%.0f), result read %.0f, analyses %.0f\n",
                    sizes[s][0], sizes[s][1], static_cast<long long>(f.records), f.load, f.script,
                    f.listsOnly, f.parse, f.analyses);
    }
    const Figures &big = figures[1];
    const Figures &small = figures[0];
    // 1.00 would mean that the records add nothing to the script's time; 1.50 that they add half
    // as much again.
    std::printf("script with records / lists only (200,000 links)   %.2f\n",
                big.script / big.listsOnly);
    std::printf("(script + result read) / load (200,000 links)       %.2f\n",
                (big.script + big.parse) / big.load);
    std::printf("analyses, 10x the elements                          %.1fx (goal <= 12)\n",
                big.analyses / small.analyses);
    std::printf("script with records, 10x the elements               %.1fx\n",
                big.script / small.script);
    return 0;
}
