// Names by slot: every slot reads back the name it was last given, for
// names kept in the slot and in blocks alike, through names longer than a
// block, slots given new names, and the packing that names let go set off.
#include <QTest>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/uo_namearena.h"

using namespace flumo;

namespace {

std::string uf_nameof(std::size_t ai_slot, std::size_t ai_round) {
    return "m " + std::to_string(ai_slot) + "/" + std::to_string(ai_round) +
           std::string(ai_slot % 7 == 0 ? ai_slot % 40 : 0, 'x');
}

} // namespace

class tst_uo_namearena : public QObject {
    Q_OBJECT

  private slots:
    void namesReadBack() {
        uo_namearena lo_names;
        std::vector<std::string> la_expected;
        const auto lf_check = [&] {
            QCOMPARE(lo_names.uf_slots(), la_expected.size());
            for (std::size_t li = 0; li < la_expected.size(); ++li) {
                if (lo_names.uf_name(li) != la_expected[li]) {
                    QFAIL(qPrintable(QString("slot %1 reads \"%2\", not \"%3\"")
                                         .arg(li)
                                         .arg(QString::fromStdString(std::string(lo_names.uf_name(li))))
                                         .arg(QString::fromStdString(la_expected[li]))));
                }
            }
        };
        // Many names over many blocks, an empty one and two longer than a block.
        for (std::size_t li = 0; li < 200000; ++li) {
            la_expected.push_back(uf_nameof(li, 0));
        }
        la_expected[5] = "";
        la_expected[70000] = std::string(3u << 20, 'L');
        la_expected[70001] = std::string((1u << 20) + 1, 'M');
        for (std::size_t li = 0; li < la_expected.size(); ++li) {
            lo_names.set(li, la_expected[li]);
        }
        lf_check();
        // Every other name let go, and later slots given new names: the
        // dead characters come to outnumber the live ones, which packs them.
        for (std::size_t li = 0; li < la_expected.size(); li += 2) {
            lo_names.drop(li);
            la_expected[li].clear();
        }
        lf_check();
        for (std::size_t li = 1; li < la_expected.size(); li += 4) {
            la_expected[li] = uf_nameof(li, 1);
            lo_names.set(li, la_expected[li]);
        }
        lf_check();
        lo_names.clear();
        QCOMPARE(lo_names.uf_slots(), std::size_t{0});
        lo_names.set(0, "again");
        QCOMPARE(lo_names.uf_name(0), std::string_view("again"));
    }
};

QTEST_APPLESS_MAIN(tst_uo_namearena)
#include "tst_uo_namearena.moc"
