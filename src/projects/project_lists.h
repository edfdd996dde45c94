#pragma once
// The project lists of the receive and send pages: the user's favourites of that mode,
// narrowed by a keyword, fetched with PagMyItem whenever the page is shown; and each mode's
// ProjectReceiverList, which tells the take action the receivers of a project.
#include <string>
#include <string_view>
#include <vector>

namespace sms::session {
class WorkflowContext;
}  // namespace sms::session

namespace sms::projects {

using sms::session::WorkflowContext;

enum class ProjectMode { Receive, Send };

// The one item of a project list the platform returned nothing for.
inline constexpr const char* kNoProjectItem = "<没有符合条件的项目,进入项目列表收藏>";

// The units of one mode's list.
struct ProjectListUnits {
  ProjectMode mode;
  const char* projectBox;
  const char* keywordBox;
  const char* searchPicture;
  const char* clearPicture;
  const char* type;  // the Type member, already escaped as the platform expects it
};

inline constexpr ProjectListUnits kReceiveProjects{
    ProjectMode::Receive, "组合框2", "编辑框_关键字", "图片框12", "图片框10", "\\u6536\\u7801"};
inline constexpr ProjectListUnits kSendProjects{ProjectMode::Send, "组合框9",  "编辑框6",
                                                "图片框14",        "图片框16", "\\u53D1\\u7801"};

inline const ProjectListUnits& UnitsOf(ProjectMode mode) {
  return mode == ProjectMode::Receive ? kReceiveProjects : kSendProjects;
}

// Refreshes the mode's list on the calling thread (a worker). When refreshes of one mode
// overlap, only the one started last fills the list, so the list ends as the latest reply
// says with its first item selected.
void RefreshProjectList(WorkflowContext& context, ProjectMode mode);
// The same on a worker of its own.
void StartProjectListRefresh(WorkflowContext& context, ProjectMode mode);

// The mode's ProjectReceiverList as the last refresh left it: "Item_ID|Item_Name|receivers"
// for each listed project that has receivers, in reply order.
std::vector<std::string> ProjectReceiverList(WorkflowContext& context, ProjectMode mode);
// The receivers of the first entry whose ID is `itemId`; empty when there is none.
std::string ProjectReceivers(WorkflowContext& context, ProjectMode mode, std::string_view itemId);

// The keyword a mode's refreshes send (set by the search picture, emptied by the clear one).
std::string ProjectKeyword(WorkflowContext& context, ProjectMode mode);

void InstallProjectLists(WorkflowContext& context);

}  // namespace sms::projects
