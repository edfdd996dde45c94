#include "apply/install.h"

#include "apply/application.h"
#include "session/workflow_context.h"
#include "ui/model.h"

using namespace sms::ui;

using namespace sms::session;

namespace sms::apply {

void InstallApply(WorkflowContext& context) {
  FormCatalogue& m = context.model;
  // The window is built afresh from its design on every opening: empty boxes, type "收码".
  context.On(kMain, kOpenButton, EventKind::Click, [&m] { m.OpenModal(kWindow, kMain); });
  context.On(kWindow, "", EventKind::Created, [&m] { LayOutForType(m); });
  context.On(kWindow, kTypeBox, EventKind::SelectionChanged, [&m] { LayOutForType(m); });
  context.On(kWindow, kApplyButton, EventKind::Click, [&m] { SubmitApplication(m); });
}

}  // namespace sms::apply
