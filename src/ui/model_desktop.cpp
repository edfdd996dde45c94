// Desktop services (message boxes, clipboard, browser, sound, notifications), all used on the
// window thread.
#include <cstdio>
#include <utility>

#include "ui/model.h"
#include "ui/model_impl.h"

namespace sms::ui {

// ---- desktop services

bool FormCatalogue::MessageBox(const MessageBoxRequest& request) {
  // CallOnThread runs the lambda at once on the window thread, or else posts it and blocks the
  // caller until it has run; if the model's state is gone before then, the fallback false is
  // returned.
  return impl_->CallOnThread<bool>(
      [this, request] {
        // Without a message box service the text goes to stderr and the box counts as declined, so
        // callers see false.
        if (!impl_->services.messages) {
          std::fprintf(stderr, "window model: no message box service: %s\n", request.text.c_str());
          return false;
        }
        // A box shown during a wait (a worker's question, say) takes the user's answer.
        Impl::LoopScope box(*impl_, false);
        // The LoopScope above stays pushed until Show returns, so Busy() is false while the box is
        // open and the user's input reaches its units.
        return impl_->services.messages->Show(request);
      },
      false);
}

bool FormCatalogue::MessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                               MessageButtons buttons, std::string_view owner) {
  // The request is captured by value in the posted call, so the views are copied into it and the
  // caller's buffers need not outlive the box.
  MessageBoxRequest r;
  r.text.assign(text);
  r.caption.assign(caption);
  r.icon = icon;
  r.buttons = buttons;
  r.owner.assign(owner);
  return MessageBox(r);
}

void FormCatalogue::SetClipboardText(std::string_view text) {
  // The text is copied first because the posted call can run after the caller's view has gone.
  std::string t(text);
  impl_->CallOnThread<bool>(
      [this, t] {
        // With no clipboard service the text is dropped without notice, and the call still waits
        // for the window thread.
        if (impl_->services.clipboard) impl_->services.clipboard->SetText(t);
        return true;
      },
      false);
}

std::string FormCatalogue::ClipboardText() {
  return impl_->CallOnThread<std::string>(
      [this] {
        // An empty string comes back both when no clipboard service exists and when the model's
        // state is gone before the call runs.
        return impl_->services.clipboard ? impl_->services.clipboard->Text() : std::string();
      },
      std::string());
}

bool FormCatalogue::OpenUrl(std::string_view url) {
  std::string u(url);
  // True only when a browser service exists and its Open reports success.
  return impl_->CallOnThread<bool>(
      [this, u] { return impl_->services.browser && impl_->services.browser->Open(u); }, false);
}

void FormCatalogue::PlaySound(std::string wavBytes) {
  // The bytes move into the task and only a weak reference to the state is kept, so a sound that
  // runs after the model is destroyed does nothing.
  auto play = [weak = std::weak_ptr<Impl>(impl_), bytes = std::move(wavBytes)] {
    if (auto impl = weak.lock()) {
      if (impl->services.sound) impl->services.sound->PlayWav(bytes);
    }
  };
  // Unlike the calls above, the caller does not wait: off the window thread the task is posted and
  // this returns at once.
  if (thread_.IsCurrent()) {
    play();
  } else {
    thread_.Post(std::move(play));
  }
}

void FormCatalogue::Notify(Notification notification) {
  auto show = [weak = std::weak_ptr<Impl>(impl_), n = std::move(notification)] {
    if (auto impl = weak.lock()) {
      if (impl->services.notifications) impl->services.notifications->Show(n);
    }
  };
  if (thread_.IsCurrent()) {
    show();
  } else {
    thread_.Post(std::move(show));
  }
}

void FormCatalogue::SetWaitingCount(int count) {
  auto set = [weak = std::weak_ptr<Impl>(impl_), count] {
    if (auto impl = weak.lock()) {
      if (impl->services.notifications) impl->services.notifications->SetWaitingCount(count);
    }
  };
  if (thread_.IsCurrent()) {
    set();
  } else {
    thread_.Post(std::move(set));
  }
}

void FormCatalogue::SetNotificationHandler(std::function<void(const std::string&)> handler) {
  // The service pointer is read on the calling thread; with no service the handler is dropped and
  // nothing is posted.
  NotificationService* service = impl_->services.notifications;
  if (!service) return;
  // The service outlives the model in the client; a late click must not reach a dead model.
  auto guarded = [weak = std::weak_ptr<Impl>(impl_), handler = std::move(handler)](
                     const std::string& token) {
    // The locked pointer is a temporary that only tests that the state still exists; it is not
    // held while the handler runs.
    if (weak.lock() && handler) handler(token);
  };
  impl_->CallOnThread<bool>(
      [service, guarded] {
        service->SetActivationHandler(guarded);
        return true;
      },
      false);
}

void FormCatalogue::RunOnWindowThread(const std::function<void()>& fn) {
  // fn is captured by reference, which stays valid because CallOnThread waits for the posted call
  // before returning.
  impl_->CallOnThread<bool>(
      [&fn] {
        fn();
        return true;
      },
      false);
}

void FormCatalogue::YieldIfInputPending() {
  // Pending events are processed only on the window thread and only when input is waiting;
  // elsewhere this does nothing.
  if (thread_.IsCurrent() && thread_.InputPending()) thread_.ProcessEvents();
}

}  // namespace sms::ui
