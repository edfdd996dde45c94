#include "session/libsecret_store.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace sms::session {

namespace {

constexpr const char* kServiceName = "org.freedesktop.secrets";
constexpr const char* kUserAttribute = "user";

const SecretSchema* PasswordSchema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.smscodeclient.Password";
    // Items of other programs that happen to use the same attribute name never match.
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = kUserAttribute;
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &schema;
}

// Cancels the calls made with cancellable() once `limit` has passed, so a bus or service that
// hangs costs at most that long.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
    watchdog_ = std::thread([this, limit] {
      std::unique_lock lock(mu_);
      if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
        expired_ = true;
        g_cancellable_cancel(cancellable_);
      }
    });
  }
  ~Deadline() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    done_cv_.notify_all();
    watchdog_.join();
    g_object_unref(cancellable_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancellable_; }
  bool Expired() {
    std::lock_guard lock(mu_);
    return expired_;
  }

 private:
  GCancellable* cancellable_;
  std::mutex mu_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool expired_ = false;
  std::thread watchdog_;
};

class LibsecretStore final : public SecretStore {
 public:
  explicit LibsecretStore(LibsecretLimits limits) : limits_(limits) {}

  bool Available() override {
    std::lock_guard lock(mu_);
    return AvailableLocked();
  }

  std::optional<std::string> Lookup(const std::string& user) override {
    std::lock_guard lock(mu_);
    if (!AvailableLocked()) return std::nullopt;
    Deadline deadline(limits_.call);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(PasswordSchema(), deadline.cancellable(), &error,
                                                kUserAttribute, user.c_str(), nullptr);
    if (Failed(error, deadline)) return std::nullopt;
    std::string out = secret ? secret : "";
    if (secret) secret_password_free(secret);
    return out;
  }

  bool Store(const std::string& user, const std::string& secret) override {
    std::lock_guard lock(mu_);
    if (!AvailableLocked()) return false;
    Deadline deadline(limits_.call);
    GError* error = nullptr;
    const std::string label = "SMS Code Client: " + user;
    const gboolean stored = secret_password_store_sync(
        PasswordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
        deadline.cancellable(), &error, kUserAttribute, user.c_str(), nullptr);
    return !Failed(error, deadline) && stored;
  }

  bool Erase(const std::string& user) override {
    std::lock_guard lock(mu_);
    if (!AvailableLocked()) return false;
    Deadline deadline(limits_.call);
    GError* error = nullptr;
    // False without an error only says nothing was kept for this user.
    secret_password_clear_sync(PasswordSchema(), deadline.cancellable(), &error, kUserAttribute,
                               user.c_str(), nullptr);
    return !Failed(error, deadline);
  }

 private:
  // Asked once: is there a session bus, and does the service on it answer (starting it when
  // the bus knows how)?
  bool AvailableLocked() {
    if (known_) return available_;
    known_ = true;
    Deadline deadline(limits_.probe);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.cancellable(), &error);
    if (bus) {
      const int timeoutMs = static_cast<int>(limits_.probe.count());
      GVariant* reply = g_dbus_connection_call_sync(
          bus, kServiceName, "/org/freedesktop/secrets", "org.freedesktop.DBus.Peer", "Ping",
          nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs, deadline.cancellable(), &error);
      if (reply) {
        available_ = true;
        g_variant_unref(reply);
      }
      g_object_unref(bus);
    }
    if (error) g_error_free(error);
    return available_;
  }

  // Frees the error. A call that ran out of time, or a service gone from the bus, means the
  // service is not to be relied on for the rest of the run.
  bool Failed(GError* error, Deadline& deadline) {
    if (!error) return false;
    if (deadline.Expired() || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED))
      available_ = false;
    g_error_free(error);
    return true;
  }

  const LibsecretLimits limits_;
  std::mutex mu_;
  bool known_ = false;
  bool available_ = false;
};

}  // namespace

std::shared_ptr<SecretStore> MakeLibsecretStore(LibsecretLimits limits) {
  return std::make_shared<LibsecretStore>(limits);
}

}  // namespace sms::session
