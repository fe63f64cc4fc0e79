#pragma once

// The last panel of the Overview tab: the model's checked summary of this exact report, or, until there is one,
// the report's first six key facts with a "Write Summary" button.
//
// The card keeps nothing of its own: it reads the model controller's summaries, failures and writing set under
// the key of the bundle's filter and the runtime's revision, and looks again whenever the controller changes or
// a new bundle arrives. It lays out its lines again only when what it shows changed (a new revision with the
// same key facts leaves it as it is). A summary is written only when the user presses the button, for the report
// on screen at that moment. A line's "Show" opens its facts' transactions once each.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QGroupBox>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include "Reports/ReportWidgets.h"

namespace mossbridge {

class SummaryCard : public QGroupBox {
    Q_OBJECT

public:
    SummaryCard(ReportContext context, QWidget* parent);

    enum class State { ready, writing, written, failed };
    State state() const { return state_; }
    // "Write Summary", while the card offers it.
    QPushButton* writeButton() const { return button_; }
    // Looks again at the model's summary for the runtime's current revision.
    void refresh() { rebuild(); }
    // The report of a new bundle.
    void setContext(ReportContext context);

private:
    // The facts behind a line, shared rather than copied: a fact of "All time" may list most of the ledger's
    // transactions. A key fact points into the bundle it came from.
    using Facts = std::vector<std::shared_ptr<const ReportFact>>;
    struct Line {
        std::string text;
        Facts facts;
        friend bool operator==(const Line& a, const Line& b) {
            return a.text == b.text && std::equal(a.facts.begin(), a.facts.end(), b.facts.begin(), b.facts.end(),
                                                  [](const auto& x, const auto& y) { return x == y || *x == *y; });
        }
    };
    // What the card shows, to tell whether it changed.
    struct Shown {
        State state = State::ready;
        std::vector<Line> lines;
        std::string failure;
        bool canWrite = false;
        QString help;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    void rebuild();
    void addLine(QVBoxLayout* layout, const QString& text, const Facts& facts);
    std::string key() const;

    ReportContext context_;
    State state_ = State::ready;
    std::optional<Shown> shown_;
    QWidget* header_;
    // The rows of the lines shown, in order.
    QList<QWidget*> lines_;
    QPointer<QPushButton> button_;
    // The focus waits on the card while the summary it asked for is written.
    // The focus of "Write Summary" while the summary is written: it waits on the header for the button to come back.
    std::optional<FocusHandover::Handover> writing_;
};

}  // namespace mossbridge
