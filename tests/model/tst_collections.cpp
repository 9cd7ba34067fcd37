// Keys, lookup and enumeration of masses and springs.
#include <QtTest>

#include <vector>

#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

#include "model/masses.h"
#include "model/springs.h"
#include "testworld.h"

using namespace flumo;

namespace {
struct world : uo_testworld {
    world() : uo_testworld(10000, 10000) {}
    // Adds a mass; gives its key, or "<failed>".
    std::string addkey(const std::string& as_key = {}) {
        const auto lo_m = uo_testworld::add(500, 500, false, as_key);
        return lo_m ? lo_m->Name() : "<failed>";
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> lo_keys;
        for (const auto& lo_m : io_masses.NewEnum()) {
            lo_keys.push_back(lo_m->Name());
        }
        return lo_keys;
    }
};
using keys = std::vector<std::string>;
} // namespace

class tst_collections : public QObject {
    Q_OBJECT
private slots:
    // A process whose address space is limited still builds Worlds: the
    // stores reserve less room for their records, never less than needed.
    void storesUnderAnAddressSpaceLimit() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer needs an unlimited address space");
#endif
        // Room for 700 MiB more than the process maps now: less than one
        // store's whole reservation. Only the soft limit is lowered, and it
        // is put back whatever happens.
        std::ifstream lo_statm("/proc/self/statm");
        std::size_t li_pages = 0;
        lo_statm >> li_pages;
        QVERIFY(li_pages > 0);
        rlimit lo_before{};
        QCOMPARE(getrlimit(RLIMIT_AS, &lo_before), 0);
        const rlim_t li_limit = li_pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (700ul << 20);
        if (lo_before.rlim_cur != RLIM_INFINITY && lo_before.rlim_cur < li_limit) {
            QSKIP("the address space is limited further already");
        }
        rlimit lo_limit = lo_before;
        lo_limit.rlim_cur = li_limit;
        QCOMPARE(setrlimit(RLIMIT_AS, &lo_limit), 0);
        int li_masses = 0, li_springs = 0;
        bool lb_failed = false;
        try {
            for (int li_world = 0; li_world < 3; ++li_world) {
                world lo_w;
                std::shared_ptr<uo_mass> lo_last;
                for (int li = 0; li < 3000; ++li) {
                    auto lo_m = lo_w.add(600 + li, 700);
                    if (lo_last) {
                        lo_w.io_springs.Add(&lo_w.io_canvas, lo_last, lo_m, 0.2);
                    }
                    lo_last = lo_m;
                }
                li_masses += lo_w.io_masses.Count();
                li_springs += lo_w.io_springs.Count();
            }
        } catch (...) {
            lb_failed = true; // out of memory, or of address space
        }
        QCOMPARE(setrlimit(RLIMIT_AS, &lo_before), 0);
        QVERIFY(!lb_failed);
        QCOMPARE(li_masses, 9000);
        QCOMPARE(li_springs, 8997);
    }

    void madeKeys() {
        world lo_w;
        QCOMPARE(lo_w.io_masses.uf_getmax(), std::string("-1"));
        QCOMPARE(lo_w.addkey(), std::string(" 0"));
        QCOMPARE(lo_w.addkey(), std::string(" 1"));
        QCOMPARE(lo_w.addkey(), std::string(" 2"));
        for (const char* ls_name : {"m0", "m1", "m2"}) {
            QVERIFY(lo_w.io_canvas.uf_findcircle(ls_name) != uo_canvas::gi_none);
        }
        lo_w.io_masses.Delete(" 2");
        QCOMPARE(lo_w.addkey(), std::string(" 2"));
        lo_w.io_masses.Delete(" 0");
        QCOMPARE(lo_w.addkey(), std::string(" 3"));
        QVERIFY((lo_w.keys() == keys{" 1", " 2", " 3"}));
    }

    void greatestKey_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("after"); // the key made after next
        QTest::newRow("numeric, not text") << QStringList{" 3", " 10", " 7"} << " 10" << " 11" << " 12";
        QTest::newRow("given key") << QStringList{" 0", " 1", " 5"} << " 5" << " 6" << " 7";
        QTest::newRow("tie keeps the earlier") << QStringList{"4", "+4"} << "4" << " 5" << " 6";
        QTest::newRow("not a number is skipped") << QStringList{" 2", "left foot", "3x"} << " 2" << " 3" << " 4";
        QTest::newRow("beyond 16 bits") << QStringList{" 1", " 40000"} << " 40000" << " 40001" << " 40002";
        QTest::newRow("negative") << QStringList{"-7"} << "-1" << " 0" << " 1";
        QTest::newRow("only text") << QStringList{"a"} << "-1" << " 0" << " 1";
        // The made key has 19 digits and must itself count as a number.
        QTest::newRow("18 digits") << QStringList{" 999999999999999999"} << " 999999999999999999"
                                   << " 1000000000000000000" << " 1000000000000000001";
        QTest::newRow("beyond 64 bits is skipped") << QStringList{" 5", " 99999999999999999999"}
                                                   << " 5" << " 6" << " 7";
        // Nothing fits above the 64-bit limit: the least free number.
        QTest::newRow("at the 64-bit limit") << QStringList{" 0", " 9223372036854775807"}
                                             << " 9223372036854775807" << " 1" << " 2";
    }
    void greatestKey() {
        QFETCH(QStringList, present);
        QFETCH(QString, max);
        QFETCH(QString, next);
        QFETCH(QString, after);
        world lo_w;
        for (const QString& ls_key : present) {
            QCOMPARE(QString::fromStdString(lo_w.addkey(ls_key.toStdString())), ls_key);
        }
        QCOMPARE(QString::fromStdString(lo_w.io_masses.uf_getmax()), max);
        QCOMPARE(QString::fromStdString(lo_w.addkey()), next);
        QCOMPARE(QString::fromStdString(lo_w.addkey()), after);
    }

    // The key index's work per key stays flat as the collection grows:
    // few slots per find or insert, and a key string read only where the
    // key is found (other keys are told apart by their hash), for the keys
    // the collection makes and for keys that follow patterns a poor hash
    // would pile up in a few slots.
    void keyIndexWorkPerKey_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("stride");
        QTest::newRow("made keys") << QString() << 0;
        // A first key of a word: the made keys after it go through the index.
        QTest::newRow("made keys after a word") << QString("first") << 0;
        QTest::newRow("every 4096th number") << QString(" ") << 4096;
        QTest::newRow("every 8th, a letter first") << QString("k") << 8;
        QTest::newRow("numbers past 2^32") << QString(" 4294967296") << 1;
        QTest::newRow("words") << QString("mass-x") << 1;
    }

    void keyIndexWorkPerKey() {
        QFETCH(QString, prefix);
        QFETCH(int, stride);
        world lo_w;
        constexpr int gi_count = 20000;
        std::vector<std::string> la_keys;
        for (int li = 0; li < gi_count; ++li) {
            const std::string ls_key =
                stride == 0 ? (li == 0 ? prefix.toStdString() : std::string())
                            : prefix.toStdString() + std::to_string(std::int64_t{li} * stride);
            la_keys.push_back(lo_w.addkey(ls_key));
            QVERIFY(la_keys.back() != "<failed>");
        }
        for (const std::string& ls_key : la_keys) {
            const auto lo_m = lo_w.io_masses.Item(ls_key);
            QVERIFY(lo_m);
            QCOMPARE(lo_m->Name(), ls_key);
        }
        QVERIFY(!lo_w.io_masses.Item(" -1"));
        // Each Add finds (and misses) its key and inserts it; each Item
        // finds it: three operations per key. Keys made one after another
        // sit in groups of four neighbouring slots, which lengthens probes
        // a little (about 6 slots, most in one cache line); keys piled up
        // by a poor hash cost hundreds.
        const double ld_probes = double(lo_w.io_masses.uf_probes()) / (3.0 * gi_count);
        QVERIFY2(ld_probes < 10.0, qPrintable(QString::number(ld_probes) + " slots per operation"));
        QVERIFY2(lo_w.io_masses.uf_keyreads() <= gi_count + gi_count / 100,
                 qPrintable(QString::number(lo_w.io_masses.uf_keyreads()) + " key reads"));
    }

    // Keys " p" at their own places are found without an index; the first
    // key elsewhere (a made key after the last was deleted, a key given)
    // fills the index, and every key is found as before.
    void keysFoundBeforeAndAfterTheIndex_data() {
        QTest::addColumn<QString>("breaker"); // the key added after deleting " 2"; empty: made
        QTest::addColumn<QString>("next");    // the key made at the end
        QTest::newRow("made key after a hole") << QString() << " 3";
        QTest::newRow("a word") << QString("foot") << " 2";
        QTest::newRow("a key with two blanks") << QString("  7") << " 8";
    }
    void keysFoundBeforeAndAfterTheIndex() {
        QFETCH(QString, breaker);
        QFETCH(QString, next);
        world lo_w;
        for (int li = 0; li < 3; ++li) {
            lo_w.addkey();
        }
        const auto lf_placeof = [&lo_w](const std::string& as_key) {
            const auto lo_m = lo_w.io_masses.Item(as_key);
            return lo_m ? static_cast<int>(lo_m->uf_place()) : -1;
        };
        QCOMPARE(lf_placeof(" 1"), 1);
        QCOMPARE(lf_placeof("1"), -1);
        QCOMPARE(lf_placeof(" 01"), -1);
        QCOMPARE(lf_placeof(" 3"), -1);
        lo_w.io_masses.Delete(" 2");
        QCOMPARE(lf_placeof(" 2"), -1);
        const std::string ls_new = lo_w.addkey(breaker.toStdString());
        QVERIFY(ls_new != "<failed>");
        QCOMPARE(lf_placeof(ls_new), 3);
        QCOMPARE(lf_placeof(" 0"), 0);
        QCOMPARE(lf_placeof(" 1"), 1);
        QCOMPARE(lf_placeof(" 2"), ls_new == " 2" ? 3 : -1);
        QCOMPARE(lo_w.addkey(" 1"), std::string("<failed>"));
        lo_w.io_masses.Delete(" 0");
        QCOMPARE(lf_placeof(" 0"), -1);
        QCOMPARE(QString::fromStdString(lo_w.addkey()), next);
        QCOMPARE(lf_placeof(next.toStdString()), 4);
        QCOMPARE(lo_w.io_masses.Count(), 3);
    }

    void givenKeyInUseFails() {
        world lo_w;
        lo_w.addkey();
        lo_w.addkey();
        QCOMPARE(lo_w.addkey(" 1"), std::string("<failed>"));
        QCOMPARE(lo_w.addkey("1"), std::string("<failed>")); // its circle would be m1 too
        QCOMPARE(lo_w.io_masses.Count(), 2);
        QCOMPARE(lo_w.io_canvas.uf_count(), std::size_t(2));
        QVERIFY(lo_w.io_masses.Item(" 1"));
        QVERIFY(!lo_w.io_masses.Item("1"));
    }

    void deleteWhileEnumerating_data() {
        QTest::addColumn<QString>("doomed"); // keys deleted when visited; "*" all
        QTest::addColumn<QStringList>("left");
        QTest::newRow("every element") << "*" << QStringList{};
        QTest::newRow("the first") << " 0" << QStringList{" 1", " 2", " 3", " 4"};
        QTest::newRow("the last") << " 4" << QStringList{" 0", " 1", " 2", " 3"};
        QTest::newRow("two in a row") << " 1 2" << QStringList{" 0", " 3", " 4"};
    }
    void deleteWhileEnumerating() {
        QFETCH(QString, doomed);
        QFETCH(QStringList, left);
        world lo_w;
        for (int li = 0; li < 5; ++li) {
            lo_w.addkey();
        }
        QStringList lo_visited;
        for (const auto& lo_m : lo_w.io_masses.NewEnum()) {
            const QString ls_key = QString::fromStdString(lo_m->Name());
            lo_visited << ls_key;
            if (doomed == "*" || doomed.split(' ', Qt::SkipEmptyParts).contains(ls_key.trimmed())) {
                lo_w.io_masses.Delete(lo_m->Name());
            }
        }
        QCOMPARE(lo_visited, (QStringList{" 0", " 1", " 2", " 3", " 4"}));
        QStringList lo_left;
        for (const auto& ls_key : lo_w.keys()) {
            lo_left << QString::fromStdString(ls_key);
        }
        QCOMPARE(lo_left, left);
        QCOMPARE(lo_w.io_masses.Count(), left.size());
        // Order and lookup survive the holes being closed by the next add.
        lo_w.addkey();
        for (const QString& ls_key : left) {
            QCOMPARE(QString::fromStdString(lo_w.io_masses.Item(ls_key.toStdString())->Name()), ls_key);
        }
    }

    void springsAreNumberedApartAndOutliveTheirMass() {
        world lo_w;
        for (int li = 0; li < 10; ++li) {
            lo_w.addkey();
        }
        const auto lo_s = lo_w.io_springs.Add(&lo_w.io_canvas, lo_w.io_masses.Item(" 3"),
                                              lo_w.io_masses.Item(" 9"), 0.2);
        QCOMPARE(lo_s->Name(), std::string(" 0"));
        lo_w.io_masses.Delete(" 3");
        QCOMPARE(lo_w.io_springs.Count(), 1);
        QVERIFY(lo_w.io_springs.Item(" 0")->uf_hasmass(" 3"));
    }

    void putBackAtItsPlace() {
        world lo_w;
        for (int li = 0; li < 5; ++li) {
            lo_w.addkey();
        }
        const auto spring = [&](const char* as_a, const char* as_b) {
            return lo_w.io_springs.Add(&lo_w.io_canvas, lo_w.io_masses.Item(as_a),
                                       lo_w.io_masses.Item(as_b), 0.2);
        };
        spring(" 0", " 1");
        spring(" 1", " 2");
        spring(" 2", " 3");
        spring(" 3", " 4");
        spring(" 4", " 2");
        const auto springkeys = [&] {
            keys lo_keys;
            for (const auto& lo_s : lo_w.io_springs.NewEnum()) {
                lo_keys.push_back(lo_s->Name());
            }
            return lo_keys;
        };
        const auto springsof = [&](const char* as_mass) {
            keys lo_keys;
            for (const auto& lo_s : lo_w.io_springs.uf_springsof(*lo_w.io_masses.Item(as_mass))) {
                lo_keys.push_back(lo_s->Name());
            }
            return lo_keys;
        };
        QVERIFY((springsof(" 2") == keys{" 1", " 2", " 4"}));
        QVERIFY((springsof(" 0") == keys{" 0"}));

        // Remove the mass and its springs, keeping what puts them back.
        const auto lo_mass = lo_w.io_masses.Item(" 2");
        const std::uint32_t li_mplace = lo_mass->uf_place();
        struct removed {
            std::string is_key, is_m1, is_m2;
            std::uint32_t ii_place;
        };
        std::vector<removed> la_removed;
        for (const auto& lo_s : lo_w.io_springs.uf_springsof(*lo_mass)) {
            removed lo_r{lo_s->Name(), {}, {}, lo_s->uf_place()};
            lo_s->uf_getmasses(lo_r.is_m1, lo_r.is_m2);
            la_removed.push_back(lo_r);
            lo_w.io_springs.Delete(lo_r.is_key);
        }
        lo_w.io_masses.Delete(" 2");
        QVERIFY((lo_w.keys() == keys{" 0", " 1", " 3", " 4"}));
        QVERIFY((springkeys() == keys{" 0", " 3"}));
        QVERIFY(springsof(" 1").size() == 1);

        // A place an element holds, or a key present, is refused.
        QVERIFY(!lo_w.io_masses.Add(&lo_w.io_canvas, 700, 700, false, " 9", 1));
        QVERIFY(!lo_w.io_masses.Add(&lo_w.io_canvas, 700, 700, false, " 1", li_mplace));
        QVERIFY(!lo_w.io_springs.Add(&lo_w.io_canvas, lo_w.io_masses.Item(" 0"),
                                     lo_w.io_masses.Item(" 1"), 0.2, " 7", 0));

        const auto lo_back = lo_w.io_masses.Add(&lo_w.io_canvas, 800, 900, false, " 2", li_mplace);
        QVERIFY(lo_back);
        QCOMPARE(lo_back->uf_place(), li_mplace);
        QCOMPARE(lo_back->id_x, 800.0);
        for (const removed& lo_r : la_removed) {
            QVERIFY(lo_w.io_springs.Add(&lo_w.io_canvas, lo_w.io_masses.Item(lo_r.is_m1),
                                        lo_w.io_masses.Item(lo_r.is_m2), 0.2, lo_r.is_key,
                                        lo_r.ii_place));
        }
        // Order, keys, lookup, lists and pictures as before the removal.
        QVERIFY((lo_w.keys() == keys{" 0", " 1", " 2", " 3", " 4"}));
        QVERIFY((springkeys() == keys{" 0", " 1", " 2", " 3", " 4"}));
        QVERIFY((springsof(" 2") == keys{" 1", " 2", " 4"}));
        QVERIFY((springsof(" 1") == keys{" 0", " 1"}));
        QCOMPARE(lo_w.io_masses.Item(" 2"), lo_back);
        QCOMPARE(lo_w.io_canvas.uf_count(), std::size_t(5 + 5));
        QVERIFY(lo_w.io_canvas.uf_findline("s4") != uo_canvas::gi_none);
        // New elements still go after the last place, with the next key.
        QCOMPARE(lo_w.addkey(), std::string(" 5"));
        QVERIFY((lo_w.keys() == keys{" 0", " 1", " 2", " 3", " 4", " 5"}));
        QCOMPARE(spring(" 5", " 0")->Name(), std::string(" 5"));
    }

    void putBackPastTheEnd() {
        // An emptied collection starts again from place 0; a place beyond
        // its end leaves holes before it, and the walk keeps place order.
        world lo_w;
        lo_w.addkey();
        lo_w.addkey();
        const std::uint32_t li_place = lo_w.io_masses.Item(" 1")->uf_place();
        lo_w.io_masses.Delete(" 0");
        lo_w.io_masses.Delete(" 1");
        QCOMPARE(lo_w.io_masses.Count(), 0);
        QVERIFY(lo_w.io_masses.Add(&lo_w.io_canvas, 500, 500, false, " 1", li_place + 3));
        QVERIFY(lo_w.io_masses.Add(&lo_w.io_canvas, 500, 500, false, " 0", li_place));
        QVERIFY((lo_w.keys() == keys{" 0", " 1"}));
        QCOMPARE(lo_w.io_masses.uf_places(), li_place + 4);
    }

    void referenceAndUnreference() {
        world lo_w;
        lo_w.addkey();
        lo_w.addkey();
        const auto lo_s = lo_w.io_springs.Add(&lo_w.io_canvas, lo_w.io_masses.Item(" 0"),
                                              lo_w.io_masses.Item(" 1"), 0.2);
        lo_w.io_springs.unreference(" 0");
        QCOMPARE(lo_w.io_springs.Count(), 0);
        // Not destroyed: the line is still there.
        QVERIFY(lo_w.io_canvas.uf_findline("s0") != uo_canvas::gi_none);
        lo_w.io_springs.reference(lo_s);
        QCOMPARE(lo_w.io_springs.Item(" 0"), lo_s);
        QCOMPARE(lo_w.io_canvas.uf_count(), std::size_t(3));
    }
};

QTEST_GUILESS_MAIN(tst_collections)
#include "tst_collections.moc"
