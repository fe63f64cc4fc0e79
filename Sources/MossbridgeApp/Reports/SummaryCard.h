#pragma once

// The last panel of the Overview tab: the model's checked summary of this exact report, or, until there is one,
// the report's first six key facts with a "Write Summary" button.
//
// The card keeps nothing: it reads the model controller's summaries, failures and writing set under the key of
// the bundle's filter and the runtime's revision, and is rebuilt whenever the controller changes. A summary is
// written only when the user presses the button. A line's "Show" opens its facts' transactions once each.

#include <QGroupBox>

#include "Reports/ReportWidgets.h"

namespace mossbridge {

class SummaryCard : public QGroupBox {
    Q_OBJECT

public:
    SummaryCard(ReportContext context, QWidget* parent);

    enum class State { ready, writing, written, failed };
    State state() const { return state_; }
    // Looks again at the model's summary for the runtime's current revision.
    void refresh() { rebuild(); }

private:
    void rebuild();
    void addLine(QVBoxLayout* layout, const QString& text, const std::vector<ReportFact>& facts);

    ReportContext context_;
    State state_ = State::ready;
};

}  // namespace mossbridge
