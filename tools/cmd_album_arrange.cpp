// folivo-cli album align | distribute | send: the arrange commands of the
// page canvas on a page of an album, run with the same code as the "Align and
// Distribute" dialog and the object inspector's Send. The objects are named by
// their record keys (PK), in the order given: that order is the selection
// order (the first is "the first selected object").
#include "album/session.h"
#include "canvas/layer/arrange.h"
#include "platform/dialogs.h"
#include "tools/albumcli.h"
#include "tools/cli.h"
#include "tools/cliqt.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

namespace {

std::optional<int> number(const std::string& text, int low, int high)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int v = std::stoi(text);
    if (v < low || v > high)
        return std::nullopt;
    return v;
}

// "12,7,30": record keys.
std::optional<std::vector<int>> keys(const std::string& text)
{
    std::vector<int> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto pk = number(item, 1, 99999999);
        if (!pk)
            return std::nullopt;
        out.push_back(*pk);
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

// One page of an album shown on a surface without a window, with the named
// objects selected in the order given.
struct PageRun
{
    PrintingDialogs dialogs;
    Dialogs* previous = Dialogs::install(&dialogs);
    std::unique_ptr<QGuiApplication> qt = startOffscreenQt(); // captions without a page copy are rendered
    TAlbumData data;
    TPlainPageSurface surface;
    TAlbumSession session{data, surface};

    PageRun(const std::string& file, int page, const std::vector<int>& pks)
    {
        session.OpenAlbumForScript(file);
        session.CurrentPage = page;
        session.LoadPage(page);
        // Maps each record key to its object handle by walking the layer in z-order. Objects
        // without extra info are left out of the map, and if two objects share a key the one later
        // in z-order wins.
        std::map<int, int> byKey;
        TVectLayer& layer = session.Layer();
        for (int z = 0; z < layer.ObjectCount(); ++z)
            if (const TfvMoreInfo* M = session.MoreInfo(layer.ObjectAt(z)))
                byKey[M->PK] = layer.ObjectAt(z);
        // Selects in the order the keys were given, which is the order Align treats as "first
        // selected". A key that is not on the page throws before any arrange or save.
        for (int pk : pks) {
            const auto it = byKey.find(pk);
            if (it == byKey.end())
                throw std::runtime_error("There is no object with the key " + std::to_string(pk) + " on page " +
                                         std::to_string(page) + ".");
            layer.SelectObject(it->second);
        }
    }
    ~PageRun() { Dialogs::install(previous); }

    // The objects' places in millimetres, as the layout save writes them.
    void print(const std::vector<int>& pks)
    {
        TVectLayer& layer = session.Layer();
        const TPageGeometry& g = data.Geometry;
        std::cout << "PK\tLEFT\tTOP\n";
        // Pairs the i-th selected object with the i-th key given. This relies on the selection
        // being exactly the keys selected in the constructor, in that order. Pixel positions are
        // converted to millimetres through the album's page geometry and printed to two decimals.
        for (int i = 0; i < layer.SelectedCount(); ++i) {
            const int h = layer.SelectedObject(i);
            char line[96];
            std::snprintf(line, sizeof line, "%d\t%.2f\t%.2f\n", pks[i], g.PixelsToMMX(layer.GetObjectLeft(h)),
                          g.PixelsToMMY(layer.GetObjectTop(h)));
            std::cout << line;
        }
    }
};

struct Parsed
{
    std::string file;
    int page = 0;
    std::vector<int> pks;
    // Each "--name value" pair; a repeated name keeps the last value given.
    std::map<std::string, std::string> options;
    bool grouped = false;
};

// ALBUM.fvb PAGE PK[,PK...] then "--name value" pairs (and --grouped).
std::optional<Parsed> parse(const std::vector<std::string>& args)
{
    if (args.size() < 3)
        return std::nullopt;
    Parsed p;
    p.file = args[0];
    // The page must be plain digits from 1 to MaxAlbumPage. The keys must be a comma list, each
    // from 1 to 99999999.
    const auto page = number(args[1], 1, MaxAlbumPage);
    const auto pks = keys(args[2]);
    if (!page || !pks)
        return std::nullopt;
    p.page = *page;
    p.pks = *pks;
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--grouped") {
            p.grouped = true;
        } else if (args[i].rfind("--", 0) == 0 && i + 1 < args.size()) {
            p.options[args[i]] = args[i + 1];
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return p;
}

// A named choice of an option, or nullopt for a word it does not know.
std::optional<int> choice(const Parsed& p, const std::string& option, const std::map<std::string, int>& words)
{
    const auto it = p.options.find(option);
    // An absent option gives 0, not nullopt, so the enum value 0 is the default. For example,
    // distribute with no --over gets 0, which is "extent". A word the map does not list gives
    // nullopt, which the callers report as a usage error.
    if (it == p.options.end())
        return 0;
    const auto w = words.find(it->second);
    if (w == words.end())
        return std::nullopt;
    return w->second;
}

bool onlyOptions(const Parsed& p, std::initializer_list<const char*> known)
{
    // The --grouped flag is never in options, so it passes this check for every command;
    // distribute and send reject it themselves.
    for (const auto& [name, value] : p.options) {
        bool ok = false;
        for (const char* k : known)
            ok = ok || name == k;
        if (!ok)
            return false;
    }
    return true;
}

// Runs work on the named objects as the dialog's Apply does (every object
// marked), saves the layout and prints the places.
int arrangeAndSave(const Parsed& p, const std::function<void(TArrangeJob&)>& work)
{
    PageRun run(p.file, p.page, p.pks);
    // The job works on the layer that PageRun opened and selected, and is given the page bitmap's
    // width and height.
    TArrangeJob job(run.session.Layer(), run.surface.PageBitmap().width(), run.surface.PageBitmap().height());
    work(job);
    // Marks the job as changed after the work and before the layout is written.
    job.MarkChanged();
    run.session.WriteLayoutExecute();
    run.print(p.pks);
    return ExitOk;
}

const char* const AlignUsage =
    "  align ALBUM.fvb PAGE PK[,PK...] [--v top|center|bottom] [--h left|center|right]\n"
    "        [--to first|page-edge|page-center] [--grouped]\n"
    "                      line the objects up with the first one named, the page's edge or\n"
    "                      its centre, and save the layout\n";
const char* const DistributeUsage =
    "  distribute ALBUM.fvb PAGE PK,PK,... [--v top|center|bottom|spacing]\n"
    "        [--h left|center|right|spacing] [--over extent|page]\n"
    "                      spread the objects evenly over their extent (first and last\n"
    "                      stay) or over the page, and save the layout\n";
const char* const SendUsage =
    "  send ALBUM.fvb PAGE PK[,PK...] --to N\n"
    "                      move the objects' records to page N (1 to 20)\n";

int align(const std::vector<std::string>& args)
{
    const auto p = parse(args);
    const std::map<std::string, int> vWords = {{"top", aeStart}, {"center", aeCenter}, {"bottom", aeEnd}};
    const std::map<std::string, int> hWords = {{"left", aeStart}, {"center", aeCenter}, {"right", aeEnd}};
    const std::map<std::string, int> toWords = {
        {"first", arFirst}, {"page-edge", arPageEdge}, {"page-center", arPageCenter}};
    std::optional<int> v, h, to;
    // If parsing fails, v, h and to stay nullopt, so the one check below also catches a bad
    // command line. p is only dereferenced after that check.
    if (p && onlyOptions(*p, {"--v", "--h", "--to"})) {
        v = choice(*p, "--v", vWords);
        h = choice(*p, "--h", hWords);
        to = choice(*p, "--to", toWords);
    }
    if (!v || !h || !to) {
        std::cerr << "folivo-cli album align:\n" << AlignUsage;
        return ExitUsage;
    }
    const TAlignSettings settings{*v, *h, *to, p->grouped};
    return arrangeAndSave(*p, [&](TArrangeJob& job) { job.Align(settings); });
}

int distribute(const std::vector<std::string>& args)
{
    const auto p = parse(args);
    const std::map<std::string, int> vWords = {
        {"top", drStart}, {"center", drCenter}, {"bottom", drEnd}, {"spacing", drSpacing}};
    const std::map<std::string, int> hWords = {
        {"left", drStart}, {"center", drCenter}, {"right", drEnd}, {"spacing", drSpacing}};
    const std::map<std::string, int> overWords = {{"extent", 0}, {"page", 1}};
    std::optional<int> v, h, over;
    // Distribute refuses --grouped.
    if (p && !p->grouped && onlyOptions(*p, {"--v", "--h", "--over"})) {
        v = choice(*p, "--v", vWords);
        h = choice(*p, "--h", hWords);
        over = choice(*p, "--over", overWords);
    }
    // The short-circuit matters: p->pks is read only when v, h and over were all set, which
    // happens only when p holds a value.
    if (!v || !h || !over || p->pks.size() < 2) {
        std::cerr << "folivo-cli album distribute: (two objects or more)\n" << DistributeUsage;
        return ExitUsage;
    }
    // "page" maps to 1 and becomes true; "extent" or an absent --over becomes false.
    const TDistributeSettings settings{*v, *h, *over == 1};
    return arrangeAndSave(*p, [&](TArrangeJob& job) { job.Distribute(settings); });
}

int send(const std::vector<std::string>& args)
{
    const auto p = parse(args);
    std::optional<int> to;
    // Unlike align, --to is required here; a missing value does not fall back to 0. It is read
    // with number, so any non-digit value fails.
    if (p && !p->grouped && onlyOptions(*p, {"--to"}) && p->options.count("--to"))
        to = number(p->options.at("--to"), 1, 99);
    if (!to) {
        std::cerr << "folivo-cli album send:\n" << SendUsage;
        return ExitUsage;
    }
    // SendToPage works on the selection made by PageRun. There is no layout write or position
    // print here, unlike arrangeAndSave.
    PageRun run(p->file, p->page, p->pks);
    run.session.SendToPage(*to);
    std::cout << "sent " << p->pks.size() << (p->pks.size() == 1 ? " object" : " objects") << " from page "
              << p->page << " to page " << *to << "\n";
    return ExitOk;
}

// These objects are constructed at namespace scope before main runs. Each one pairs a word under
// "album" with its usage text and handler.
const CliSubRegistrar alignRegistrar({"album", "align", AlignUsage, align});
const CliSubRegistrar distributeRegistrar({"album", "distribute", DistributeUsage, distribute});
const CliSubRegistrar sendRegistrar({"album", "send", SendUsage, send});

} // namespace
