// Attaches the program's event handlers (start-up, login, the pages' workflows) to the window
// model before the main window opens.
#pragma once

class FormCatalogue;

void InstallWorkflows(FormCatalogue& model);
