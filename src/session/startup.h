#pragma once
// From process start to the moment the user can log in: the endpoint, the remembered account,
// the logged-out pages, the platform parameters and the background fetches; and the main
// window's close request.
#include <string>

class FormCatalogue;
class WorkflowContext;

// Attaches start-up (run by MainWindow's creation) and the close request.
void InstallStartup(WorkflowContext& context);

void RunStartup(WorkflowContext& context);
// Applies a PagPara reply; a reply that is not a JSON array applies nothing.
void ApplyPlatformParameters(FormCatalogue& model, const std::string& reply);
// Downloads the payment picture into the recharge page (also the recharge page's refresh).
void FetchPaymentPicture(FormCatalogue& model);
// The main window's close request: true lets it close.
bool MayCloseMainWindow(FormCatalogue& model);
