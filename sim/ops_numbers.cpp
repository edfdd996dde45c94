// Projects, favourites, card counts, taking numbers, codes, releasing, blacklisting, sending.

#include <algorithm>
#include <random>

#include "sim_data.h"
#include "sim_server.h"

using nlohmann::json;

namespace platform_sim {
namespace {

// A filter value equal to kAny is cleared in PhoneGet, so it means no filter on operator, province
// or city.
constexpr std::string_view kAny = "不限";
// Sent after "0|" while a code or receipt is not yet due.
constexpr std::string_view kWaiting = "等待验证码";

// Rental states.
enum RentalState { kInUse = 0, kDone = 1, kReleased = 2, kBlacklisted = 3, kTimedOut = 4 };

// One row of the projects table; code_length is the digit count MakeCode uses for this project's
// codes.
struct Project {
  std::int64_t id = 0;
  std::string name, type, receivers, key, key1;
  std::int64_t price = 0;
  int code_length = 6;
};

// Gives nothing both for text that ParseInt rejects and for an id with no row.
std::optional<Project> FindProject(Store& store, std::string_view id_text) {
  auto id = ParseInt(id_text);
  if (!id) return std::nullopt;
  auto q = store.Prepare("SELECT id, name, type, price, receivers, key, key1, code_length FROM projects WHERE id = ?");
  q.Bind(1, *id);
  if (!q.Step()) return std::nullopt;
  Project p;
  p.id = q.Int(0);
  p.name = q.Text(1);
  p.type = q.Text(2);
  p.price = q.Int(3);
  p.receivers = q.Text(4);
  p.key = q.Text(5);
  p.key1 = q.Text(6);
  p.code_length = static_cast<int>(q.Int(7));
  return p;
}

// A project of kTypeBoth both receives and sends.
bool Receives(std::string_view type) { return type == kTypeReceive || type == kTypeBoth; }
bool Sends(std::string_view type) { return type == kTypeSend || type == kTypeBoth; }

// The user's price for a project: the price of an active joined docking code of the project,
// the project's own price otherwise.
struct Pricing {
  std::int64_t price;
  // Empty when the project's own price applies.
  std::string docking_code;
};

// Picks the cheapest enabled, non-deleted docking code of this project that the user has joined,
// with ties going to the lower code. For example, joined codes A at 50 and B at 30 give B and 30;
// none gives the project price and no code.
Pricing PriceFor(Store& store, std::int64_t user_id, const Project& p) {
  auto q = store.Prepare(
      "SELECT d.code, d.price FROM user_docking u JOIN docking_codes d ON d.code = u.code "
      "WHERE u.user_id = ? AND d.item_id = ? AND u.enabled = 1 AND d.deleted = 0 "
      "ORDER BY d.price, d.code LIMIT 1");
  q.Bind(1, user_id).Bind(2, p.id);
  if (q.Step()) return Pricing{q.Int(1), q.Text(0)};
  return Pricing{p.price, ""};
}

// Splits on commas, trims each piece and drops empty ones: "1, ,2," gives ["1","2"]. The <=
// condition lets the piece after the last comma be read; empty text yields an empty vector.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(',', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string piece = Trim(text.substr(pos, end - pos));
    if (!piece.empty()) out.push_back(piece);
    pos = end + 1;
  }
  return out;
}

bool Contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// ---- projects ----

Reply PagItem(Call& call) {
  // The filters are applied here, after all projects are fetched. IsSelected "1" keeps only
  // favourites, "2" only the others, and any other value keeps both. Item_ID must equal the
  // decimal id text, so "07" matches nothing.
  std::string selected = Trim(call.OptionalField("IsSelected"));
  std::string id = Trim(call.OptionalField("Item_ID"));
  std::string name = Trim(call.OptionalField("Item_Name"));
  std::string type = Trim(call.OptionalField("Item_Type"));
  // This value selects every type, like an empty filter.
  if (type == "所有类型") type.clear();
  auto q = call.store().Prepare(
      "SELECT p.id, p.name, p.price, p.type, f.item_id IS NOT NULL FROM projects p "
      "LEFT JOIN favourites f ON f.item_id = p.id AND f.user_id = ? ORDER BY p.id");
  q.Bind(1, call.user.id);
  struct Row {
    std::int64_t id;
    std::string name, type;
    bool fav;
  };
  std::vector<Row> rows;
  while (q.Step()) {
    Row r{q.Int(0), q.Text(1), q.Text(3), q.Int(4) != 0};
    if (!id.empty() && std::to_string(r.id) != id) continue;
    if (!name.empty() && !Contains(r.name, name)) continue;
    if (!type.empty() && r.type != type) continue;
    if (selected == "1" && !r.fav) continue;
    if (selected == "2" && r.fav) continue;
    rows.push_back(std::move(r));
  }
  json out = json::array();
  for (const Row& r : rows) {
    // The project is loaded again so the listed price is this user's price from PriceFor, which
    // may come from a docking code.
    auto p = FindProject(call.store(), std::to_string(r.id));
    out.push_back({{"Item_ID", std::to_string(r.id)},
                   {"Item_Name", r.name},
                   {"Item_UPrice", FormatMoney(PriceFor(call.store(), call.user.id, *p).price)},
                   {"Item_Type", r.type},
                   {"Item_Selected", r.fav ? "1" : "0"}});
  }
  return Reply{out.dump()};
}

// Every id in both lists is checked before any change is made, so one unknown id leaves the
// favourites untouched.
Reply UserItemAdd(Call& call) {
  auto select = SplitList(call.Field("SelectList"));
  auto unselect = SplitList(call.Field("UnSelectList"));
  for (const auto* list : {&unselect, &select}) {
    for (const std::string& id : *list) {
      if (!FindProject(call.store(), id)) throw Refusal{"项目不存在:" + Excerpt(id)};
    }
  }
  // Removals run before additions, so an id in both lists ends up selected.
  for (const std::string& id : unselect) {
    // ParseInt succeeded on this same text during the check above, so dereferencing is covered.
    call.store().Prepare("DELETE FROM favourites WHERE user_id = ? AND item_id = ?").Bind(1, call.user.id).Bind(2, *ParseInt(id)).Run();
  }
  for (const std::string& id : select) {
    // INSERT OR IGNORE makes selecting an existing favourite do nothing.
    call.store().Prepare("INSERT OR IGNORE INTO favourites(user_id, item_id) VALUES(?,?)").Bind(1, call.user.id).Bind(2, *ParseInt(id)).Run();
  }
  return Reply{"1|"};
}

// Supply of one project (docking code empty) or of one docking code: a stable pool size, the
// rentals in use and the rentals that got their code.
json CardCountRow(Store& store, const Project& p, const std::string& code, int suppliers) {
  // Pool size follows from the ids alone, so it stays the same between calls. For project id 5 it
  // is 200 + (185 % 300) = 385; for a docking code of that project with 2 suppliers it is 40 * 2 +
  // 5 = 85, and 0 suppliers count as 1.
  std::int64_t online = code.empty() ? 200 + (p.id * 37) % 300 : 40 * std::max(suppliers, 1) + (p.id % 17);
  auto q = store.Prepare(
      "SELECT COALESCE(SUM(state = 0), 0), COALESCE(SUM(state = 1), 0) FROM rentals "
      "WHERE item_id = ? AND docking_code = ?");
  q.Bind(1, p.id).Bind(2, code);
  q.Step();
  std::int64_t in_use = q.Int(0);
  std::int64_t used = q.Int(1);
  // Count2 is the pool less the rentals in use, never below 0.
  return {{"Item_ID", std::to_string(p.id)},
          {"Item_Name", p.name},
          {"Docking_Code", code},
          {"Count1", std::to_string(online)},
          {"Count2", std::to_string(std::max<std::int64_t>(0, online - in_use))},
          {"Count3", std::to_string(in_use)},
          {"Count4", std::to_string(used)}};
}

// Emits a row for each matching project, followed by one row per non-deleted docking code in code
// order.
Reply PagCardCount(Call& call) {
  std::string id = Trim(call.OptionalField("Item_ID"));
  std::string name = Trim(call.OptionalField("Item_Name"));
  std::vector<Project> projects;
  {
    auto q = call.store().Prepare("SELECT id FROM projects ORDER BY id");
    std::vector<std::int64_t> ids;
    while (q.Step()) ids.push_back(q.Int(0));
    for (auto pid : ids) {
      auto p = FindProject(call.store(), std::to_string(pid));
      if (!id.empty() && std::to_string(p->id) != id) continue;
      if (!name.empty() && !Contains(p->name, name)) continue;
      projects.push_back(*p);
    }
  }
  json out = json::array();
  for (const Project& p : projects) {
    out.push_back(CardCountRow(call.store(), p, "", 0));
    auto q = call.store().Prepare("SELECT code, suppliers FROM docking_codes WHERE item_id = ? AND deleted = 0 ORDER BY code");
    q.Bind(1, p.id);
    std::vector<std::pair<std::string, int>> codes;
    while (q.Step()) codes.emplace_back(q.Text(0), static_cast<int>(q.Int(1)));
    for (const auto& [code, suppliers] : codes) out.push_back(CardCountRow(call.store(), p, code, suppliers));
  }
  return Reply{out.dump()};
}

// Lists only the user's favourites. Type equal to the receive type keeps projects that receive,
// the send type keeps those that send, and other values keep all. Key matches part of the name or
// part of the id.
Reply PagMyItem(Call& call) {
  std::string key = Trim(call.OptionalField("Key"));
  std::string type = Trim(call.OptionalField("Type"));
  auto q = call.store().Prepare(
      "SELECT p.id, p.name, p.type, p.receivers, p.key, p.key1 FROM favourites f "
      "JOIN projects p ON p.id = f.item_id WHERE f.user_id = ? ORDER BY p.id");
  q.Bind(1, call.user.id);
  json out = json::array();
  while (q.Step()) {
    std::string id = std::to_string(q.Int(0));
    std::string name = q.Text(1);
    std::string ptype = q.Text(2);
    if (type == kTypeReceive && !Receives(ptype)) continue;
    if (type == kTypeSend && !Sends(ptype)) continue;
    if (!key.empty() && !Contains(name, key) && !Contains(id, key)) continue;
    out.push_back({{"Item_ID", id},
                   {"Item_Name", name},
                   {"Item_Receiver", Sends(ptype) ? q.Text(3) : std::string()},
                   {"Item_Key", q.Text(4)},
                   {"Item_Key1", q.Text(5)}});
  }
  return Reply{out.dump()};
}

Reply PagOperator(Call&) {
  json out = json::array();
  for (const auto& op : kOperators) out.push_back({{"Operator_Name", op.name}});
  return Reply{out.dump()};
}

Reply PagCity(Call&) {
  json out = json::array();
  for (const auto& r : kRegions) {
    out.push_back({{"City_ID", std::to_string(r.id)}, {"City_Name", r.name}, {"City_ParentID", std::to_string(r.parent)}});
  }
  return Reply{out.dump()};
}

// ---- numbers ----

const OperatorInfo* OperatorOfPhone(std::string_view phone) {
  // Compares the first three digits with each operator's prefix list; the first operator with a
  // match wins, and a prefix of another length never matches.
  for (const auto& op : kOperators) {
    for (const auto& prefix : SplitList(op.prefixes)) {
      if (phone.substr(0, 3) == prefix) return &op;
    }
  }
  return nullptr;
}

// Looks across all users: a number in use by anyone cannot be taken again.
bool PhoneInUse(Store& store, const std::string& phone) {
  auto q = store.Prepare("SELECT 1 FROM rentals WHERE phone = ? AND state = 0 LIMIT 1");
  q.Bind(1, phone);
  return q.Step();
}

// The blacklist is kept per user and project, so the same number can still be taken for another
// project.
bool PhoneBlacklisted(Store& store, std::int64_t user, std::int64_t item, const std::string& phone) {
  auto q = store.Prepare("SELECT 1 FROM blacklist WHERE user_id = ? AND item_id = ? AND phone = ?");
  q.Bind(1, user).Bind(2, item).Bind(3, phone);
  return q.Step();
}

// Formats the rental as "1|id|get time|port|phone|operator".
std::string NumberRecord(Store& store, std::int64_t rental_id) {
  auto q = store.Prepare("SELECT id, get_time, port, phone, operator FROM rentals WHERE id = ?");
  q.Bind(1, rental_id);
  if (!q.Step()) throw Refusal{"号码不存在"};
  return "1|" + std::to_string(q.Int(0)) + "|" + FormatIsoTime(q.Int(1)) + "|" + q.Text(2) + "|" + q.Text(3) + "|" + q.Text(4);
}

// Filters are checked in order: project, operator, province, city, active count, balance. Only
// then is a number chosen or generated, its region filled in, and the rental stored.
Reply PhoneGet(Call& call) {
  Store& store = call.store();
  std::string item = Trim(call.Field("Item_ID"));
  std::string op_name = Trim(call.OptionalField("Operator_Name"));
  std::string province = Trim(call.OptionalField("Provi_Name"));
  std::string city = Trim(call.OptionalField("City_Name"));
  std::string wanted = Trim(call.OptionalField("Phone_Num_Quy"));
  if (op_name == kAny) op_name.clear();
  if (province == kAny) province.clear();
  if (city == kAny) city.clear();

  auto project = FindProject(store, item);
  if (!project) throw Refusal{"项目不存在,请重新选择项目"};

  const OperatorInfo* op = nullptr;
  if (!op_name.empty()) {
    for (const auto& o : kOperators) {
      // If two operators shared a name, the later one would be used.
      if (o.name == op_name) op = &o;
    }
    if (op == nullptr) throw Refusal{"没有符合条件的号码:未知的运营商" + Excerpt(op_name)};
  }
  const RegionInfo* prov = nullptr;
  const RegionInfo* town = nullptr;
  for (const auto& r : kRegions) {
    // Provinces are the top-level regions (parent 0). A city must be a child region, and when a
    // province is given it must also be under that province.
    if (r.parent == 0 && r.name == province) prov = &r;
  }
  if (!province.empty() && prov == nullptr) throw Refusal{"没有符合条件的号码:没有该省份的号码"};
  for (const auto& r : kRegions) {
    if (r.parent != 0 && r.name == city && (prov == nullptr || r.parent == prov->id)) town = &r;
  }
  if (!city.empty() && town == nullptr) throw Refusal{"没有符合条件的号码:没有该城市的号码"};
  // A city given without a province takes its parent as the province.
  if (town != nullptr && prov == nullptr) {
    for (const auto& r : kRegions) {
      if (r.id == town->parent) prov = &r;
    }
  }

  auto active = store.Prepare("SELECT COUNT(*) FROM rentals WHERE user_id = ? AND state = 0");
  active.Bind(1, call.user.id);
  active.Step();
  // Only rentals in state 0 count as active; rentals that are done, released or timed out do not.
  if (active.Int(0) >= call.sim.options.max_active_rentals) throw Refusal{"同时在用的号码过多,请先释放号码"};

  // The balance must cover this number and every number still waiting for its first result,
  // because each of them is charged when its result arrives.
  Pricing pricing = PriceFor(store, call.user.id, *project);
  auto held = store.Prepare("SELECT COALESCE(SUM(price), 0) FROM rentals WHERE user_id = ? AND state = 0 AND ret_time = 0");
  held.Bind(1, call.user.id);
  held.Step();
  // For example, a balance of 1000, two numbers still waiting at 300 each and a new price of 500
  // give 1000 - 600 = 400, which is less than 500, so the take is refused.
  if (call.user.balance - held.Int(0) < pricing.price) throw Refusal{"余额不足,请先充值"};

  std::mt19937_64& rng = call.sim.rng;
  std::string phone;
  if (!wanted.empty()) {
    // A wanted number must be 11 digits starting with 1, and its operator comes from its prefix
    // rather than the request.
    bool digits = wanted.size() == 11 && wanted[0] == '1' &&
                  wanted.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) throw Refusal{"指定的手机号格式不正确"};
    const OperatorInfo* actual = OperatorOfPhone(wanted);
    if (actual == nullptr) throw Refusal{"指定的手机号不在号池中"};
    if (op != nullptr && actual != op) throw Refusal{"指定的手机号不属于" + Excerpt(op_name)};
    if (PhoneBlacklisted(store, call.user.id, project->id, wanted)) throw Refusal{"指定的手机号已被您加入黑名单"};
    if (PhoneInUse(store, wanted)) throw Refusal{"指定的手机号正在使用中"};
    phone = wanted;
    op = actual;
  } else {
    // Up to 50 tries, each joining a prefix of the requested or a random operator with eight
    // random digits. A candidate in use or blacklisted by this user for this project is skipped,
    // and after 50 misses the take is refused.
    for (int attempt = 0; attempt < 50 && phone.empty(); ++attempt) {
      const OperatorInfo* pick = op != nullptr ? op : &kOperators[rng() % kOperators.size()];
      auto prefixes = SplitList(pick->prefixes);
      std::string candidate = prefixes[rng() % prefixes.size()];
      for (int i = 0; i < 8; ++i) candidate += static_cast<char>('0' + rng() % 10);
      if (PhoneInUse(store, candidate) || PhoneBlacklisted(store, call.user.id, project->id, candidate)) continue;
      phone = candidate;
      op = pick;
    }
    if (phone.empty()) throw Refusal{"暂无可用号码,请稍后再试"};
  }
  // A province not given is chosen at random. The city is chosen among its children and stays
  // empty if the province has none.
  if (prov == nullptr) {
    std::vector<const RegionInfo*> provinces;
    for (const auto& r : kRegions) {
      if (r.parent == 0) provinces.push_back(&r);
    }
    prov = provinces[rng() % provinces.size()];
  }
  if (town == nullptr) {
    std::vector<const RegionInfo*> towns;
    for (const auto& r : kRegions) {
      if (r.parent == prov->id) towns.push_back(&r);
    }
    if (!towns.empty()) town = towns[rng() % towns.size()];
  }

  const PlatformSimOptions& o = call.sim.options;
  std::uniform_int_distribution<std::int64_t> delay(o.code_delay_min_ms, o.code_delay_max_ms);
  // Only receiving projects get an arrival time, drawn uniformly between the configured bounds in
  // milliseconds; 0 means a code will never arrive.
  std::int64_t arrive = Receives(project->type) ? call.now + delay(rng) : 0;
  store.Prepare(
           "INSERT INTO rentals(user_id, item_id, phone, operator, province, city, port, docking_code, "
           "price, get_time, arrive_at) VALUES(?,?,?,?,?,?,?,?,?,?,?)")
      .Bind(1, call.user.id).Bind(2, project->id).Bind(3, phone).Bind(4, op->name)
      .Bind(5, prov->name).Bind(6, town != nullptr ? town->name : std::string_view())
      .Bind(7, "COM" + std::to_string(1 + rng() % 96)).Bind(8, pricing.docking_code)
      .Bind(9, pricing.price).Bind(10, call.now).Bind(11, arrive)
      .Run();
  return Reply{NumberRecord(store, store.LastInsertId())};
}

struct Rental {
  std::int64_t id = 0, item_id = 0, price = 0, get_time = 0, arrive_at = 0, ret_time = 0;
  std::string phone, code, sms;
  int state = 0;
};

// Only the session user's rentals are found; another user's id gets the same refusal as a missing
// one.
Rental OwnRental(Call& call, std::string_view id_text) {
  auto id = ParseInt(id_text);
  if (!id) throw Refusal{"号码不存在"};
  auto q = call.store().Prepare(
      "SELECT id, item_id, price, get_time, arrive_at, ret_time, phone, code, sms, state FROM rentals "
      "WHERE id = ? AND user_id = ?");
  q.Bind(1, *id).Bind(2, call.user.id);
  if (!q.Step()) throw Refusal{"号码不存在"};
  Rental r;
  r.id = q.Int(0);
  r.item_id = q.Int(1);
  r.price = q.Int(2);
  r.get_time = q.Int(3);
  r.arrive_at = q.Int(4);
  r.ret_time = q.Int(5);
  r.phone = q.Text(6);
  r.code = q.Text(7);
  r.sms = q.Text(8);
  r.state = static_cast<int>(q.Int(9));
  return r;
}

// In use and done give nullptr, so a done rental can still be read, released and used to send.
const char* EndedMessage(int state) {
  switch (state) {
    case kReleased: return "号码已释放";
    case kBlacklisted: return "号码已加入黑名单";
    case kTimedOut: return "超时未收到短信,号码已自动释放";
    default: return nullptr;
  }
}

// Charges a rental once, when its first result (a code or a send receipt) is delivered.
void Charge(Call& call, const Rental& r, const Project& p, std::string_view remark) {
  // Charges the price stored on the rental and adds one point, then records a funds row of type 0
  // with the given remark.
  call.store().Prepare("UPDATE users SET balance = balance - ?, points = points + 1 WHERE id = ?").Bind(1, r.price).Bind(2, call.user.id).Run();
  call.store()
      .Prepare("INSERT INTO funds(user_id, time, item_id, item_name, phone, amount, type, remark) VALUES(?,?,?,?,?,?,0,?)")
      .Bind(1, call.user.id).Bind(2, call.now).Bind(3, std::to_string(p.id)).Bind(4, p.name)
      .Bind(5, r.phone).Bind(6, r.price).Bind(7, remark)
      .Run();
}

// Each digit is rng() % 10, so a code may start with 0.
std::string MakeCode(std::mt19937_64& rng, int length) {
  std::string code;
  for (int i = 0; i < length; ++i) code += static_cast<char>('0' + rng() % 10);
  return code;
}

// When the rental has any send, the latest send's receipt is the only result, and the receive path
// below is never reached.
Reply PhoneGetSmsCode(Call& call) {
  Store& store = call.store();
  Rental r = OwnRental(call, call.Field("Phone_ID"));
  if (const char* ended = EndedMessage(r.state)) throw Refusal{ended};
  auto p = FindProject(store, std::to_string(r.item_id));

  // A message sent from the number: its receipt is the result.
  auto s = store.Prepare("SELECT id, receiver, arrive_at, delivered FROM sends WHERE rental_id = ? ORDER BY id DESC LIMIT 1");
  s.Bind(1, r.id);
  if (s.Step()) {
    std::int64_t send_id = s.Int(0);
    std::string receiver = s.Text(1);
    std::int64_t due = s.Int(2);
    bool delivered = s.Int(3) != 0;
    if (!delivered && call.now < due) return Reply{"0|" + std::string(kWaiting)};
    std::string reply = "1|已发送|短信发送成功,已送达" + receiver;
    // The first poll after the due time marks the send delivered. It charges only if the rental
    // had no result yet (ret_time 0), so later sends on the same rental are delivered free.
    if (!delivered) {
      store.Prepare("UPDATE sends SET delivered = 1 WHERE id = ?").Bind(1, send_id).Run();
      if (r.ret_time == 0) {
        Charge(call, r, *p, "发码扣费");
        store.Prepare("UPDATE rentals SET state = 1, ret_time = ?, remark = '发送成功' WHERE id = ?").Bind(1, call.now).Bind(2, r.id).Run();
      }
    }
    return Reply{reply};
  }

  // A repeat poll returns the stored code and message without charging again.
  if (r.state == kDone && !r.code.empty()) return Reply{"1|" + r.code + "|" + r.sms};
  if (!Receives(p->type) || r.arrive_at == 0 || call.now < r.arrive_at) return Reply{"0|" + std::string(kWaiting)};

  // The code is generated on the first poll at or after arrive_at, not at the arrival time itself,
  // and is stored before the charge.
  std::string code = MakeCode(call.sim.rng, p->code_length);
  std::string sms = "【" + p->name + "】您的验证码是" + code + ",5分钟内有效,请勿泄露给他人。";
  store.Prepare("UPDATE rentals SET state = 1, code = ?, sms = ?, ret_time = ?, remark = '已收到验证码' WHERE id = ?")
      .Bind(1, code).Bind(2, sms).Bind(3, call.now).Bind(4, r.id)
      .Run();
  Charge(call, r, *p, "收码扣费");
  return Reply{"1|" + code + "|" + sms};
}

// Releasing neither charges nor refunds; a rental that already got its code can still be released.
Reply PhoneRel(Call& call) {
  Rental r = OwnRental(call, call.Field("Phone_ID"));
  if (const char* ended = EndedMessage(r.state)) throw Refusal{ended};
  call.store().Prepare("UPDATE rentals SET state = 2, remark = '已释放' WHERE id = ?").Bind(1, r.id).Run();
  return Reply{"1|"};
}

// Works in any state, even after release. The rental's state changes only if it is in use or done,
// and the blacklist entry is added either way.
Reply PhoneBlack(Call& call) {
  Rental r = OwnRental(call, call.Field("Phone_ID"));
  std::string remark = Trim(call.Field("Black_Remark"));
  if (remark.empty()) throw Refusal{"请选择加黑原因"};
  if (GbkLength(remark) > 100) throw Refusal{"加黑原因过长"};
  if (PhoneBlacklisted(call.store(), call.user.id, r.item_id, r.phone)) throw Refusal{"该号码已在黑名单中"};
  call.store()
      .Prepare("INSERT INTO blacklist(user_id, item_id, phone, remark, time) VALUES(?,?,?,?,?)")
      .Bind(1, call.user.id).Bind(2, r.item_id).Bind(3, r.phone).Bind(4, remark).Bind(5, call.now)
      .Run();
  if (r.state == kInUse || r.state == kDone) {
    call.store().Prepare("UPDATE rentals SET state = 3, remark = ? WHERE id = ?").Bind(1, "已加黑:" + remark).Bind(2, r.id).Run();
  }
  return Reply{"1|"};
}

Reply SendSms(Call& call) {
  Rental r = OwnRental(call, call.Field("Phone_ID"));
  std::string receiver = Trim(call.Field("Receiver"));
  std::string content = Trim(call.Field("SmsContent"));
  if (const char* ended = EndedMessage(r.state)) throw Refusal{std::string(ended) + ",不能发送短信"};
  auto p = FindProject(call.store(), std::to_string(r.item_id));
  if (!Sends(p->type)) throw Refusal{"该项目不支持发送短信"};
  if (receiver.empty()) throw Refusal{"接收号码不能为空"};
  auto receivers = SplitList(p->receivers);
  // The trimmed receiver must equal one entry of the project's receiver list exactly.
  if (std::find(receivers.begin(), receivers.end(), receiver) == receivers.end()) throw Refusal{"接收号码不正确"};
  if (content.empty()) throw Refusal{"短信内容不能为空"};
  if (GbkLength(content) > 600) throw Refusal{"短信内容过长"};
  const PlatformSimOptions& o = call.sim.options;
  // The receipt uses the same delay bounds as codes; the reply is the number record, and the
  // receipt is read later through PhoneGetSmsCode.
  std::uniform_int_distribution<std::int64_t> delay(o.code_delay_min_ms, o.code_delay_max_ms);
  call.store()
      .Prepare("INSERT INTO sends(rental_id, receiver, content, sent_at, arrive_at) VALUES(?,?,?,?,?)")
      .Bind(1, r.id).Bind(2, receiver).Bind(3, content).Bind(4, call.now).Bind(5, call.now + delay(call.sim.rng))
      .Run();
  return Reply{NumberRecord(call.store(), r.id)};
}

}  // namespace

// Numbers left waiting too long are given back without charge.
void ExpireRentals(Store& store, std::int64_t user, std::int64_t now) {
  // Only this user's rentals in state 0 are affected. Those with any send never time out here, and
  // nothing is charged, because charging happens only when a result arrives.
  store.Prepare(
           "UPDATE rentals SET state = 4, remark = '超时未收到短信,已自动释放' WHERE user_id = ? AND "
           "state = 0 AND get_time < ? AND NOT EXISTS (SELECT 1 FROM sends s WHERE s.rental_id = rentals.id)")
      .Bind(1, user).Bind(2, now - kRentalLifetimeMs)
      .Run();
}

// The flag is true on every entry here, and each handler reads call.user.
const std::vector<OperationInfo>& NumberOperations() {
  static const std::vector<OperationInfo> ops = {
      {"PagItem", BodyMode::kWholeText, true, PagItem, {}},
      {"UserItemAdd", BodyMode::kWholeText, true, UserItemAdd, {}},
      // Sent whole-text escaped by the search and field-escaped by the docking rows; the raw
      // parse reads both, and decoding the two values afterwards covers either form.
      {"PagCardCount", BodyMode::kField, true, PagCardCount, {"Item_ID", "Item_Name"}},
      {"PagMyItem", BodyMode::kField, true, PagMyItem, {"Key"}},
      {"PhoneGet", BodyMode::kWholeText, true, PhoneGet, {}},
      {"PagOperator", BodyMode::kPlain, true, PagOperator, {}},
      {"PagCity", BodyMode::kPlain, true, PagCity, {}},
      {"PhoneGetSmsCode", BodyMode::kWholeText, true, PhoneGetSmsCode, {}},
      {"PhoneRel", BodyMode::kWholeText, true, PhoneRel, {}},
      {"PhoneBlack", BodyMode::kWholeText, true, PhoneBlack, {}},
      {"SendSms", BodyMode::kWholeText, true, SendSms, {}},
  };
  return ops;
}

}  // namespace platform_sim
