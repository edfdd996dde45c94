// Records, statistics, recharging, docking codes and project applications.

#include <limits>

#include "picture.h"
#include "sim_data.h"
#include "sim_server.h"

using nlohmann::json;

namespace platform_sim {
namespace {

// Inclusive time window whose defaults leave a side open when no bound is parsed for it, so a
// request without either field spans every stored time.
struct Range {
  std::int64_t from = std::numeric_limits<std::int64_t>::min();
  std::int64_t to = std::numeric_limits<std::int64_t>::max();
};

// Reads the two optional bound fields; a field for which ParseTimeBound returns nothing leaves its
// side at the Range default.
Range ReadRange(const Call& call, std::string_view start_field, std::string_view end_field) {
  Range r;
  if (auto from = ParseTimeBound(call.OptionalField(start_field), false)) r.from = *from;
  if (auto to = ParseTimeBound(call.OptionalField(end_field), true)) r.to = *to;
  return r;
}

// Steps once and reads column 0, so it suits only single-row aggregate queries such as COUNT(*);
// the result of Step is not checked.
std::int64_t CountOf(Statement& q) {
  q.Step();
  return q.Int(0);
}
// Lets a temporary Statement, such as the one a bind lambda returns, be counted without naming it.
std::int64_t CountOf(Statement&& q) { return CountOf(q); }

// Joins province and city for display, dropping the city when it is empty or repeats the province:
// province P with city C gives PC, while city P or an empty city gives just P.
std::string Region(const std::string& province, const std::string& city) {
  return city.empty() || city == province ? province : province + city;
}

// A stored remark wins; otherwise a rental in state 0 shows a fixed notice and every other state
// shows nothing.
std::string RentalRemark(std::int64_t state, const std::string& remark) {
  if (!remark.empty()) return remark;
  return state == 0 ? "等待验证码" : "";
}

// ---- paged records ----

constexpr const char* kPhoneWhere =
    " FROM rentals r JOIN projects p ON p.id = r.item_id WHERE r.user_id = ?1 AND r.get_time >= ?2 "
    "AND r.get_time <= ?3 AND instr(r.phone, ?4) > 0 AND instr(p.name, ?5) > 0 "
    "AND (?6 = '' OR CAST(r.item_id AS TEXT) = ?6) AND (?7 = '' OR r.docking_code = ?7)";

// Pages the caller's rentals newest first. The count and the page run the same WHERE text with the
// same seven binds, so the total agrees with the rows paged through. The phone and project name
// filters are substring tests via instr, while the item id and docking code filters are exact
// matches that an empty value switches off.
Reply PagMyPhone(Call& call) {
  Paging paging = ReadPaging(call);
  Range range = ReadRange(call, "Start_Phone_GetTime", "End_Phone_GetTime");
  std::string phone = Trim(call.OptionalField("Phone_Num"));
  std::string name = Trim(call.OptionalField("Item_Name"));
  std::string id = Trim(call.OptionalField("Item_ID"));
  std::string code = Trim(call.OptionalField("Docking_Code"));
  // Binds the seven shared filter parameters; the Statement is taken and returned by value so both
  // the count query and the page query can be passed straight through it.
  auto bind = [&](Statement q) {
    q.Bind(1, call.user.id).Bind(2, range.from).Bind(3, range.to).Bind(4, phone).Bind(5, name).Bind(6, id).Bind(7, code);
    return q;
  };
  std::int64_t total = CountOf(bind(call.store().Prepare(std::string("SELECT COUNT(*)") + kPhoneWhere)));
  auto q = bind(call.store().Prepare(
      std::string("SELECT r.item_id, p.name, r.phone, r.operator, r.province, r.city, r.docking_code, "
                  "r.get_time, r.ret_time, r.code, r.sms, r.state, r.remark") +
      kPhoneWhere + " ORDER BY r.get_time DESC, r.id DESC LIMIT ?8 OFFSET ?9"));
  // Parameters 8 and 9 exist only in the page query, so they are bound after the shared ones; ties
  // on get_time are broken by id so rows keep their order from page to page.
  q.Bind(8, paging.size).Bind(9, paging.offset());
  json rows = json::array();
  while (q.Step()) {
    // Provi_Name carries the operator column, while City_Name holds the joined province and city;
    // Phone_RetTime stays empty until a return time above zero is stored.
    rows.push_back({{"Item_ID", std::to_string(q.Int(0))},
                    {"Item_Name", q.Text(1)},
                    {"Phone_Num", q.Text(2)},
                    {"Provi_Name", q.Text(3)},
                    {"City_Name", Region(q.Text(4), q.Text(5))},
                    {"Docking_Code", q.Text(6)},
                    {"Phone_GetTime", FormatTime(q.Int(7))},
                    {"Phone_RetTime", q.Int(8) > 0 ? FormatTime(q.Int(8)) : std::string()},
                    {"Phone_SmsCode", q.Text(9)},
                    {"Phone_SmsContent", q.Text(10)},
                    {"Phone_Remark", RentalRemark(q.Int(11), q.Text(12))}});
  }
  return Reply{PagedText(total, paging, rows)};
}

constexpr const char* kFundsWhere =
    " FROM funds WHERE user_id = ?1 AND time >= ?2 AND time <= ?3 AND instr(phone, ?4) > 0 "
    "AND instr(item_name, ?5) > 0 AND (?6 = '' OR item_id = ?6) AND (?7 < 0 OR type = ?7)";

// Pages the caller's fund movements newest first, with the same count-then-page pattern as
// PagMyPhone; the type filter is off whenever parameter 7 is negative.
Reply PagMyFunds(Call& call) {
  Paging paging = ReadPaging(call);
  Range range = ReadRange(call, "Start_UFunds_Time", "End_UFunds_Time");
  std::string phone = Trim(call.OptionalField("Phone_Num"));
  std::string name = Trim(call.OptionalField("Item_Name"));
  std::string id = Trim(call.OptionalField("Item_ID"));
  // UFunds_Type 2 becomes 1 and keeps only income rows; an empty value or any value other than 1
  // or 2 becomes -1 and keeps every type.
  std::string type_text = Trim(call.OptionalField("UFunds_Type"));
  // The filter counts 1 = spending, 2 = income; rows carry 0 = spending, 1 = income.
  int type = type_text == "1" ? 0 : type_text == "2" ? 1 : -1;
  auto bind = [&](Statement q) {
    q.Bind(1, call.user.id).Bind(2, range.from).Bind(3, range.to).Bind(4, phone).Bind(5, name).Bind(6, id).Bind(7, type);
    return q;
  };
  std::int64_t total = CountOf(bind(call.store().Prepare(std::string("SELECT COUNT(*)") + kFundsWhere)));
  auto q = bind(call.store().Prepare(std::string("SELECT time, item_id, item_name, phone, amount, type, remark") +
                                     kFundsWhere + " ORDER BY time DESC, id DESC LIMIT ?8 OFFSET ?9"));
  q.Bind(8, paging.size).Bind(9, paging.offset());
  json rows = json::array();
  while (q.Step()) {
    // UFunds_Type is returned as the stored 0 or 1, not in the 1/2 numbering the filter uses.
    rows.push_back({{"UFunds_Time", FormatTime(q.Int(0))},
                    {"Item_ID", q.Text(1)},
                    {"Item_Name", q.Text(2)},
                    {"Phone_Num", q.Text(3)},
                    {"UFunds_Price", FormatMoney(q.Int(4))},
                    {"UFunds_Type", std::to_string(q.Int(5))},
                    {"UFunds_Remark", q.Text(6)}});
  }
  return Reply{PagedText(total, paging, rows)};
}

constexpr const char* kBlackWhere =
    " FROM blacklist WHERE user_id = ?1 AND instr(phone, ?2) > 0 AND (?3 = '' OR CAST(item_id AS TEXT) = ?3)";

// Pages the caller's blacklist entries, filtered by a phone substring and an exact item id; unlike
// the other record pages it takes no time range.
Reply PagMyBlack(Call& call) {
  Paging paging = ReadPaging(call);
  std::string phone = Trim(call.OptionalField("Phone_Num"));
  std::string id = Trim(call.OptionalField("Item_ID"));
  auto bind = [&](Statement q) {
    q.Bind(1, call.user.id).Bind(2, phone).Bind(3, id);
    return q;
  };
  std::int64_t total = CountOf(bind(call.store().Prepare(std::string("SELECT COUNT(*)") + kBlackWhere)));
  auto q = bind(call.store().Prepare(std::string("SELECT time, item_id, phone, remark") + kBlackWhere +
                                     " ORDER BY time DESC, id DESC LIMIT ?4 OFFSET ?5"));
  q.Bind(4, paging.size).Bind(5, paging.offset());
  json rows = json::array();
  while (q.Step()) {
    rows.push_back({{"Black_Time", FormatTime(q.Int(0))},
                    {"Item_ID", std::to_string(q.Int(1))},
                    {"Phone_Num", q.Text(2)},
                    {"Black_Remark", q.Text(3)}});
  }
  return Reply{PagedText(total, paging, rows)};
}

// Lists the caller's recharge history without filters, using plain positional parameters because
// the count and page queries share no WHERE string.
Reply PagRecharge(Call& call) {
  Paging paging = ReadPaging(call);
  std::int64_t total = CountOf(call.store().Prepare("SELECT COUNT(*) FROM recharges WHERE user_id = ?").Bind(1, call.user.id));
  auto q = call.store().Prepare(
      "SELECT time, trade_no, amount, type, remark FROM recharges WHERE user_id = ? "
      "ORDER BY time DESC, id DESC LIMIT ? OFFSET ?");
  q.Bind(1, call.user.id).Bind(2, paging.size).Bind(3, paging.offset());
  json rows = json::array();
  while (q.Step()) {
    rows.push_back({{"Rech_Time", FormatTime(q.Int(0))},
                    {"Ali_TradeNo", q.Text(1)},
                    {"Rech_Money", FormatMoney(q.Int(2))},
                    {"Rech_Type", q.Text(3)},
                    {"Rech_Remark", q.Text(4)}});
  }
  return Reply{PagedText(total, paging, rows)};
}

// ---- statistics ----

Reply PagMyPhoneDayCount(Call& call) {
  // Returns rental counts per day and project as a bare JSON array with no paging. The day is the
  // local calendar date of get_time divided by 1000 and read as a Unix time, so get_time is in
  // milliseconds.
  Range range = ReadRange(call, "Start_Phone_GetTime", "End_Phone_GetTime");
  std::string name = Trim(call.OptionalField("Item_Name"));
  std::string id = Trim(call.OptionalField("Item_ID"));
  // SUM(r.ret_time > 0) counts returned rentals, because the comparison yields 1 or 0 per row,
  // while COUNT(*) counts all of them.
  auto q = call.store().Prepare(
      "SELECT strftime('%Y-%m-%d', r.get_time / 1000, 'unixepoch', 'localtime') AS day, r.item_id, p.name, "
      "SUM(r.ret_time > 0), COUNT(*) FROM rentals r JOIN projects p ON p.id = r.item_id "
      "WHERE r.user_id = ?1 AND r.get_time >= ?2 AND r.get_time <= ?3 AND instr(p.name, ?4) > 0 "
      "AND (?5 = '' OR CAST(r.item_id AS TEXT) = ?5) GROUP BY day, r.item_id ORDER BY day DESC, r.item_id");
  q.Bind(1, call.user.id).Bind(2, range.from).Bind(3, range.to).Bind(4, name).Bind(5, id);
  json rows = json::array();
  while (q.Step()) {
    std::int64_t returned = q.Int(3);
    std::int64_t all = q.Int(4);
    // The unreturned figure is derived: a day with 5 rentals, 3 of them with a return time,
    // reports 2 unreturned, 3 returned and 5 in all. A midnight time is appended to the date so it
    // reads as a full timestamp.
    rows.push_back({{"Phone_GetDate", q.Text(0) + " 00:00:00"},
                    {"Item_ID", std::to_string(q.Int(1))},
                    {"Item_Name", q.Text(2)},
                    {"Phone_UnRetCount", std::to_string(all - returned)},
                    {"Phone_RetCount", std::to_string(returned)},
                    {"Phone_AllCount", std::to_string(all)}});
  }
  return Reply{rows.dump()};
}

// Sums the caller's fund movements per local day and item, again as an unpaged JSON array.
Reply PagMyFundsCount(Call& call) {
  Range range = ReadRange(call, "Start_UFunds_Time", "End_UFunds_Time");
  std::string name = Trim(call.OptionalField("Item_Name"));
  std::string id = Trim(call.OptionalField("Item_ID"));
  // Two conditional sums split the amounts by type within each group: the first totals type 1
  // rows, the second type 0 rows, and a group with no rows of a type gives 0 for it.
  auto q = call.store().Prepare(
      "SELECT strftime('%Y-%m-%d', time / 1000, 'unixepoch', 'localtime') AS day, item_id, item_name, "
      "SUM(CASE WHEN type = 1 THEN amount ELSE 0 END), SUM(CASE WHEN type = 0 THEN amount ELSE 0 END) "
      "FROM funds WHERE user_id = ?1 AND time >= ?2 AND time <= ?3 AND instr(item_name, ?4) > 0 "
      "AND (?5 = '' OR item_id = ?5) GROUP BY day, item_id ORDER BY day DESC, item_id");
  q.Bind(1, call.user.id).Bind(2, range.from).Bind(3, range.to).Bind(4, name).Bind(5, id);
  json rows = json::array();
  while (q.Step()) {
    // UFunds_Price0 carries the type 1 total and UFunds_Price1 the type 0 total, each formatted
    // with FormatMoney.
    rows.push_back({{"UFunds_Date", q.Text(0) + " 00:00:00"},
                    {"Item_ID", q.Text(1)},
                    {"Item_Name", q.Text(2)},
                    {"UFunds_Price0", FormatMoney(q.Int(3))},
                    {"UFunds_Price1", FormatMoney(q.Int(4))}});
  }
  return Reply{rows.dump()};
}

// ---- recharging ----

constexpr int kRemarksPerDay = 1000;

// Issues a fresh recharge remark code, limited per user and per day. The check reads the day's
// counter before the upsert adds one, so with a limit of 1000 the call that finds 999 still
// succeeds and the next one is refused.
Reply NewRechargeRandomID(Call& call) {
  // The first ten characters of the formatted current time serve as the day key in remarks.
  std::string day = FormatTime(call.now).substr(0, 10);
  auto q = call.store().Prepare("SELECT count FROM remarks WHERE user_id = ? AND day = ?");
  q.Bind(1, call.user.id).Bind(2, day);
  std::int64_t count = q.Step() ? q.Int(0) : 0;
  if (count >= kRemarksPerDay) throw Refusal{"今日备注刷新次数已达上限"};
  // The upsert creates the day's row with count 1 or increments the existing one, which needs a
  // uniqueness rule over user_id and day.
  call.store()
      .Prepare("INSERT INTO remarks(user_id, day, count) VALUES(?, ?, 1) "
               "ON CONFLICT(user_id, day) DO UPDATE SET count = count + 1")
      .Bind(1, call.user.id).Bind(2, day)
      .Run();
  // A local generator seeded from the simulator's shared generator, cut to 32 bits; the reply is
  // CZ followed by eight characters from the captcha alphabet.
  std::mt19937 rng(static_cast<std::uint32_t>(call.sim.rng()));
  return Reply{"CZ" + MakeCaptchaText(rng, 8)};
}

// Credits a trade number to the caller once. An unknown number is refused, and so is one whose
// used_by is already set. Otherwise the number is claimed and the balance is raised by its amount.
// The credit is then recorded twice: as a type 1 fund movement and as a recharge row.
Reply AliTransfer(Call& call) {
  std::string trade_no = Trim(call.Field("Ali_TradeNo"));
  if (trade_no.empty()) throw Refusal{"请输入支付宝交易号"};
  auto q = call.store().Prepare("SELECT amount, used_by FROM trade_numbers WHERE trade_no = ?");
  q.Bind(1, trade_no);
  if (!q.Step()) throw Refusal{"交易号不存在或尚未到账"};
  std::int64_t amount = q.Int(0);
  // A non-NULL used_by marks a number that has already been claimed.
  if (!q.IsNull(1)) throw Refusal{"该交易号已使用"};
  call.store().Prepare("UPDATE trade_numbers SET used_by = ? WHERE trade_no = ?").Bind(1, call.user.id).Bind(2, trade_no).Run();
  call.store().Prepare("UPDATE users SET balance = balance + ? WHERE id = ?").Bind(1, amount).Bind(2, call.user.id).Run();
  // The fund row has an empty item id and phone, so it links to no project.
  call.store()
      .Prepare("INSERT INTO funds(user_id, time, item_id, item_name, phone, amount, type, remark) "
               "VALUES(?, ?, '', '账户充值', '', ?, 1, ?)")
      .Bind(1, call.user.id).Bind(2, call.now).Bind(3, amount).Bind(4, "支付宝充值,交易号" + trade_no)
      .Run();
  call.store()
      .Prepare("INSERT INTO recharges(user_id, time, trade_no, amount, type, remark) VALUES(?, ?, ?, ?, '支付宝', '交易号充值')")
      .Bind(1, call.user.id).Bind(2, call.now).Bind(3, trade_no).Bind(4, amount)
      .Run();
  return Reply{"1|充值成功"};
}

// ---- docking codes ----

Reply PagDockingUser(Call& call) {
  Paging paging = ReadPaging(call);
  // The total counts the caller's memberships; the page lists them joined to their docking code
  // and project, most recently joined first, with the code breaking ties.
  std::int64_t total = CountOf(call.store().Prepare("SELECT COUNT(*) FROM user_docking WHERE user_id = ?").Bind(1, call.user.id));
  auto q = call.store().Prepare(
      "SELECT d.price, d.code, d.item_id, p.name, d.create_type, d.deleted, d.suppliers, u.enabled "
      "FROM user_docking u JOIN docking_codes d ON d.code = u.code JOIN projects p ON p.id = d.item_id "
      "WHERE u.user_id = ? ORDER BY u.joined DESC, d.code LIMIT ? OFFSET ?");
  q.Bind(1, call.user.id).Bind(2, paging.size).Bind(3, paging.offset());
  json rows = json::array();
  while (q.Step()) {
    // Built piece by piece: GCC 12 at -O3 warns falsely on "[" + std::string chains.
    std::string item = "[";
    // Item_Name is the project id in brackets followed by the name, so id 12 with name N gives
    // [12]N.
    item += std::to_string(q.Int(2));
    item += ']';
    item += q.Text(3);
    // Flags are sent as the strings True and False; Docking_Ccount carries the suppliers column
    // and U_Is the caller's own enabled flag.
    rows.push_back({{"Docking_UPrice", FormatMoney(q.Int(0))},
                    {"Docking_Code", q.Text(1)},
                    {"Item_Name", item},
                    {"Docking_CreateType", q.Text(4)},
                    {"Docking_IsDel", q.Int(5) != 0 ? "True" : "False"},
                    {"Docking_Ccount", std::to_string(q.Int(6))},
                    {"U_Is", q.Int(7) != 0 ? "True" : "False"}});
  }
  return Reply{PagedText(total, paging, rows)};
}

// True when the caller already holds a membership row for code; join, delete and toggle all use it
// as their guard.
bool Joined(Call& call, const std::string& code) {
  auto q = call.store().Prepare("SELECT 1 FROM user_docking WHERE user_id = ? AND code = ?");
  q.Bind(1, call.user.id).Bind(2, code);
  return q.Step();
}

// Adds a membership for an existing docking code. The checks run in order: empty input, unknown
// code, a code with deleted set, then an existing membership. Only after all of them is the row
// inserted, enabled and stamped with the current time, and success replies 1|.
Reply DockingJoin(Call& call) {
  std::string code = Trim(call.Field("Docking_Code"));
  if (code.empty()) throw Refusal{"请输入对接码"};
  auto q = call.store().Prepare("SELECT deleted FROM docking_codes WHERE code = ?");
  q.Bind(1, code);
  if (!q.Step()) throw Refusal{"对接码不存在"};
  if (q.Int(0) != 0) throw Refusal{"该对接码已停用"};
  if (Joined(call, code)) throw Refusal{"您已加入该对接码"};
  call.store()
      .Prepare("INSERT INTO user_docking(user_id, code, enabled, joined) VALUES(?, ?, 1, ?)")
      .Bind(1, call.user.id).Bind(2, code).Bind(3, call.now)
      .Run();
  return Reply{"1|"};
}

// Removes the caller's membership; an empty or unknown code fails the Joined check in the same way
// as a code that was never joined.
Reply DockingDel(Call& call) {
  std::string code = Trim(call.Field("Docking_Code"));
  if (!Joined(call, code)) throw Refusal{"未加入该对接码"};
  call.store().Prepare("DELETE FROM user_docking WHERE user_id = ? AND code = ?").Bind(1, call.user.id).Bind(2, code).Run();
  return Reply{"1|"};
}

// Switches the caller's membership on or off. U_Is must be exactly 0 or 1 after trimming, and it
// is checked before the membership lookup, so a bad flag is reported even for a code the caller
// has not joined.
Reply UpdateUserDuizhuangtai(Call& call) {
  std::string code = Trim(call.Field("Docking_Code"));
  std::string on = Trim(call.Field("U_Is"));
  if (on != "0" && on != "1") throw Refusal{"参数U_Is错误"};
  if (!Joined(call, code)) throw Refusal{"未加入该对接码"};
  call.store()
      .Prepare("UPDATE user_docking SET enabled = ? WHERE user_id = ? AND code = ?")
      .Bind(1, on == "1" ? 1 : 0).Bind(2, call.user.id).Bind(3, code)
      .Run();
  return Reply{"1|"};
}

// ---- project applications ----

Reply Shenqingxiangmu(Call& call) {
  // Files a project application. The type must be one of the three type constants; the receive
  // type needs only an SMS template, while the other two need a digits-only receiver, a key and
  // key1.
  std::string type = Trim(call.Field("Item_Type"));
  std::string name = Trim(call.Field("Item_Name"));
  std::string receiver = Trim(call.Field("Item_Receiver"));
  std::string key = Trim(call.Field("Item_Key"));
  std::string key1 = Trim(call.Field("Item_Key1"));
  std::string sms = Trim(call.Field("Item_SmsContent"));
  if (type != kTypeReceive && type != kTypeSend && type != kTypeBoth) throw Refusal{"项目类型错误"};
  if (name.empty()) throw Refusal{"项目名称不允许为空！"};
  if (type == kTypeReceive) {
    if (sms.empty()) throw Refusal{"短信模板不允许为空！"};
  } else {
    if (receiver.empty()) throw Refusal{"请输入接收号码！"};
    if (receiver.find_first_not_of("0123456789") != std::string::npos) throw Refusal{"接收号码只能是数字！"};
    if (key.empty()) throw Refusal{"请输入发码关键字！"};
    if (key1.empty()) throw Refusal{"请输入包含内容！"};
  }
  // The length limits apply to every field whatever the type, measured with GbkLength: 100 for
  // name, receiver, key and key1, and 1000 for the template.
  for (const std::string* field : {&name, &receiver, &key, &key1}) {
    if (GbkLength(*field) > 100) throw Refusal{"申请内容过长"};
  }
  if (GbkLength(sms) > 1000) throw Refusal{"短信模板过长"};
  // A name already present in projects is refused, and so is a second application by the same user
  // under the same name; different users may apply under the same name.
  auto exists = call.store().Prepare("SELECT 1 FROM projects WHERE name = ?");
  exists.Bind(1, name);
  if (exists.Step()) throw Refusal{"该项目已存在,请在项目列表中收藏"};
  auto applied = call.store().Prepare("SELECT 1 FROM applications WHERE user_id = ? AND name = ?");
  applied.Bind(1, call.user.id).Bind(2, name);
  if (applied.Step()) throw Refusal{"您已申请过该项目,请等待平台审核"};
  call.store()
      .Prepare("INSERT INTO applications(user_id, time, type, name, receiver, key, key1, sms_content) VALUES(?,?,?,?,?,?,?,?)")
      .Bind(1, call.user.id).Bind(2, call.now).Bind(3, type).Bind(4, name).Bind(5, receiver)
      .Bind(6, key).Bind(7, key1).Bind(8, sms)
      .Run();
  return Reply{"1|"};
}

}  // namespace

// Registry of this file's operations, built once on first call and returned by reference. Each
// entry gives the operation name, a body mode, a flag, the handler and a field list. Only
// AliTransfer uses field mode, listing Ali_TradeNo, and a registered name can differ in case from
// its handler, as shenqingxiangmu does.
const std::vector<OperationInfo>& RecordOperations() {
  static const std::vector<OperationInfo> ops = {
      {"PagMyPhone", BodyMode::kWholeText, true, PagMyPhone, {}},
      {"PagMyBlack", BodyMode::kWholeText, true, PagMyBlack, {}},
      {"PagMyFunds", BodyMode::kWholeText, true, PagMyFunds, {}},
      {"PagRecharge", BodyMode::kPlain, true, PagRecharge, {}},
      {"PagMyPhoneDayCount", BodyMode::kWholeText, true, PagMyPhoneDayCount, {}},
      {"PagMyFundsCount", BodyMode::kWholeText, true, PagMyFundsCount, {}},
      {"NewRechargeRandomID", BodyMode::kWholeText, true, NewRechargeRandomID, {}},
      {"AliTransfer", BodyMode::kField, true, AliTransfer, {"Ali_TradeNo"}},
      {"PagDockingUser", BodyMode::kPlain, true, PagDockingUser, {}},
      {"DockingJoin", BodyMode::kPlain, true, DockingJoin, {}},
      {"DockingDel", BodyMode::kPlain, true, DockingDel, {}},
      {"UpdateUserDuizhuangtai", BodyMode::kWholeText, true, UpdateUserDuizhuangtai, {}},
      {"shenqingxiangmu", BodyMode::kWholeText, true, Shenqingxiangmu, {}},
  };
  return ops;
}

}  // namespace platform_sim
