// A second Folivo working on an album, for tests with several processes and
// for tests that kill a process in the middle of its work:
//
//   sessiontool ALBUM.fvb
//
// reads one command from standard input, prints "started" when the work
// begins, then works until it is killed (or, for lock-page, until the next
// line):
//   add PAGE PHOTO        places copies of PHOTO on PAGE, one after the other
//   layout PAGE           moves and resizes every object of PAGE and saves
//   delete PAGE PHOTO     places two copies of PHOTO on PAGE and deletes them
//   delete-page PAGE PHOTO  places PHOTO on PAGE and deletes the page
//   lock-page PAGE        holds the lock on PAGE's page record until a line comes
//   lock-record PK        holds the lock on the record with key PK until a line comes
// Every page-changing command prints one line "done N" after each round.
#include "album/session.h"
#include "platform/dialogs.h"

#include <iostream>
#include <string>

namespace {

void round(TAlbumSession& session, const std::string& command, int page, const std::string& photo, int n)
{
    TAlbumData& data = session.Data();
    TVectLayer& layer = session.Layer();
    if (command == "add") {
        if (layer.ObjectCount() >= 20)
            session.ClearObjects();
        session.AddToPage(data.Archiver.StoreFile(1, photo), n % 10);
    } else if (command == "layout") {
        for (int z = 0; z < layer.ObjectCount(); ++z) {
            const int h = layer.ObjectAt(z);
            layer.SetObjectLeft(h, layer.GetObjectLeft(h) + (n % 2 ? 3 : -3));
            if (z % 2)
                layer.SetObjectWidth(h, layer.GetObjectWidth(h) + (n % 2 ? 6 : -6));
            layer.SetObjectName(h, "CHG");
        }
        session.WriteLayoutExecute();
    } else if (command == "delete") {
        for (int k = 0; k < 2; ++k)
            session.AddToPage(data.Archiver.StoreFile(1, photo), k);
        layer.SelectAll();
        session.EditDelete1Execute();
    } else if (command == "delete-page") {
        session.GotoPage(page);
        session.AddToPage(data.Archiver.StoreFile(1, photo), 0);
        session.DeletePageExecute();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    ScriptedDialogs dialogs; // Delete Page's question is answered Yes
    dialogs.setResponder([](const ScriptedDialogs::Asked&) { return DialogResult::Yes; });
    Dialogs::install(&dialogs);
    TAlbumData data;
    TPlainPageSurface surface;
    TAlbumSession session(data, surface);
    std::string command, photo;
    int page = 0;
    std::cin >> command >> page;
    if (command != "layout" && command != "lock-page" && command != "lock-record")
        std::cin >> photo;
    try {
        session.OpenAlbumForScript(argv[1]);
        session.CurrentPage = page;
        if (command == "lock-page" || command == "lock-record") {
            TLedgerDataSet& t = data.tb_Images;
            const bool found = command == "lock-page" ? t.Locate("PAGE", std::to_string(page + PageRecordOffset))
                                                      : t.Locate("PK", std::to_string(page));
            if (!found)
                throw std::runtime_error("no such record");
            t.Edit();
            std::cout << "locked" << std::endl;
            std::string line;
            std::getline(std::cin, line);
            std::getline(std::cin, line);
            t.Cancel();
            std::cout << "unlocked" << std::endl;
            return 0;
        }
        session.LoadPage(page);
        std::cout << "started" << std::endl;
        for (int n = 0;; ++n) {
            round(session, command, page, photo, n);
            std::cout << "done " << n << std::endl;
        }
    } catch (const std::exception& e) {
        std::cout << "error " << e.what() << std::endl;
        return 1;
    }
}
