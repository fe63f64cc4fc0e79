#pragma once

// A generated card export for the tests and benchmarks that import through the Import screen: `count`
// purchases in a common checking layout, each under a merchant of its own ("SHOP AAAB", …), dated through 2025
// and every amount between $1.00 and $90.99.

#include <QByteArray>

namespace mossbridge::testing {

inline QByteArray cardRows(int count) {
    QByteArray bytes = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n";
    for (int i = 0; i < count; ++i) {
        QByteArray word;
        for (int n = i, k = 0; k < 4; ++k, n /= 26) word.prepend(static_cast<char>('A' + n % 26));
        const int cents = 100 + (i * 37) % 9000;
        bytes += "DEBIT," + QByteArray::number(1 + (i / 28) % 12).rightJustified(2, '0') + "/" +
                 QByteArray::number(1 + i % 28).rightJustified(2, '0') + "/2025,SHOP " + word + ",-" +
                 QByteArray::number(cents / 100) + "." + QByteArray::number(cents % 100).rightJustified(2, '0') +
                 ",DEBIT_CARD,1.00,,\n";
    }
    return bytes;
}

}  // namespace mossbridge::testing
