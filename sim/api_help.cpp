/*
 * Builds the simulator's HTML help page: a fixed introduction, then one table row per operation
 * taken from the account, number and record operation tables, then a fixed footer about the demo
 * account and the fault options. Each row shows the act name, the body mode as text, whether a
 * session is needed and a description looked up by act name. An act with no entry in the
 * description map still gets a row, with an empty description cell, so an operation added to a
 * table appears here without any change to this file.
 */
#include "api_help.h"

#include <map>

#include "sim_server.h"

namespace platform_sim {
namespace {

// A function-local static, so the map is built once, on first use. Its keys and values are views
// of string literals, which stay valid for the whole run.
const std::map<std::string_view, std::string_view>& Descriptions() {
  static const std::map<std::string_view, std::string_view> d = {
      {"PagPara", "平台参数: 标题、公告、收款图片、API帮助地址、是否开放注册"},
      {"verifyCode", "验证码图片(PNG), 以verifyCodeID区分"},
      {"Login", "登录: 验证码、账号、加密后的密码; 返回用户信息和Token"},
      {"UserHeartTick", "心跳: 返回 1|余额|等级|积分"},
      {"Reg", "注册新账号"},
      {"QueryApiName", "回答安全问题后查询API账号"},
      {"UserEdit", "修改个人资料"},
      {"UpdateUserPassword", "修改密码, 成功后需重新登录"},
      {"PagItem", "项目列表, 可按收藏状态、项目ID、名称、类型筛选"},
      {"UserItemAdd", "保存收藏: SelectList 与 UnSelectList 两个逗号分隔的项目ID列表"},
      {"PagCardCount", "项目供卡情况: 在线、可用、在用、已用数量"},
      {"PagMyItem", "我的收藏项目, Type 为 收码 或 发码, Key 为关键字"},
      {"PagOperator", "运营商列表"},
      {"PagCity", "省份与城市列表"},
      {"PhoneGet",
       "取号: 项目、运营商、省、市、指定手机号; 返回 1|号码ID|取号时间|串口|手机号|运营商"},
      {"PhoneGetSmsCode", "查询验证码或发送回执: 0|等待验证码, 1|验证码|短信内容, 或 0|错误信息"},
      {"PhoneRel", "释放号码"},
      {"PhoneBlack", "号码加黑, Black_Remark 为原因"},
      {"SendSms", "用号码向项目的接收号码发送短信, 回执通过 PhoneGetSmsCode 到达"},
      {"PagMyPhone", "取号记录(分页)"},
      {"PagMyBlack", "黑名单记录(分页)"},
      {"PagMyFunds", "资金明细(分页)"},
      {"PagRecharge", "充值记录(分页)"},
      {"PagMyPhoneDayCount", "按日统计取号与回码"},
      {"PagMyFundsCount", "按日统计收支"},
      {"NewRechargeRandomID", "充值备注号"},
      {"AliTransfer", "以支付宝交易号充值"},
      {"PagDockingUser", "已加入的对接码"},
      {"DockingJoin", "加入对接码"},
      {"DockingDel", "删除对接码"},
      {"UpdateUserDuizhuangtai", "启用或暂停对接码"},
      {"shenqingxiangmu", "申请新项目"},
  };
  return d;
}

// Labels each body mode for the table's 请求体 column. The final return covers a value outside the
// three enumerators and gives an empty cell.
const char* ModeText(BodyMode mode) {
  switch (mode) {
    case BodyMode::kWholeText:
      return "整段转义";
    case BodyMode::kField:
      return "字段转义";
    case BodyMode::kPlain:
      return "GBK原文";
  }
  return "";
}

}  // namespace

std::string ApiHelpPage() {
  std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>platform-sim "
      "API</title></head><body>"
      "<h1>platform-sim 接口说明</h1>"
      "<p>本地模拟平台。所有操作都以 POST /yui.ashx 发送, 请求体为JSON, 以 act 指定操作; "
      "需要登录的操作带 Token 与 Name。回复为文本: 成功以 1| 开头或为JSON数组, 失败为 0|原因。</p>"
      "<table border=\"1\" "
      "cellpadding=\"4\"><tr><th>act</th><th>请求体</th><th>需登录</th><th>说明</th></tr>";
  // The tables are walked in this order, each in its own order, so the page lists the operations
  // as the tables hold them.
  for (const auto* table : {&AccountOperations(), &NumberOperations(), &RecordOperations()}) {
    for (const auto& op : *table) {
      // Descriptions() is called for every row but returns the same static map each time, so the
      // find and the end() compare work on one map.
      auto it = Descriptions().find(op.act);
      page += "<tr><td>" + std::string(op.act) + "</td><td>" + ModeText(op.mode) + "</td><td>" +
              (op.needs_session ? "是" : "否") + "</td><td>" +
              (it == Descriptions().end() ? std::string() : std::string(it->second)) + "</td></tr>";
    }
  }
  // The footer text is fixed. The fault kinds it lists are written out here and not read from the
  // server's options.
  page +=
      "</table><p>演示账号: demo / demo123</p>"
      "<p>故障模拟: 以 <code>platform-sim --fault RATE[,KIND...]</code> 启动时, 按比例 RATE(0到1)"
      "的回复出错, 用来检验客户端: refuse(断开连接不回复)、late(超过客户端超时才回复)、"
      "drop-mid-body(回复到一半断开)、html-500(HTTP 500 错误页)、garbage(随机字节)、"
      "bad-encoding(无效的GBK/UTF-8字节)、extra-fields(多出\"|\"字段)、"
      "missing-fields(缺少\"|\"字段)、empty(空回复); 不写KIND即全部。</p></body></html>";
  return page;
}

}  // namespace platform_sim
