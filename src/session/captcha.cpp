#include "session/captcha.h"

#include <mutex>

#include "net/connection_request.h"
#include "protocol/api_call.h"
#include "session/session_state.h"
#include "session/units.h"
#include "ui/model.h"

using namespace sms::net;

using namespace sms::script;

using namespace sms::protocol;

using namespace sms::ui;

namespace sms::session {

void FetchCaptcha(FormCatalogue& model, CaptchaKind kind) {
  const std::string id = NewCaptchaId();
  const bool login = kind == CaptchaKind::Login;
  Session().Set(login ? &SessionTexts::loginCaptchaId : &SessionTexts::registrationCaptchaId, id);

  ConnectionRequest request;
  request.url = Session().EndpointUrl();
  request.method = 1;  // POST
  request.cookies = ApiCookieText();
  request.headers = kApiExtraHeaders;
  request.byteBody = CaptchaRequestBody(id);
  std::string picture = SendConnectionRequest(request).body;
  // Fetches may overlap when the picture is clicked again before the last one arrived: only
  // the picture of the ID the next request will send may be shown, or the user would type a
  // captcha the platform is not asking for. The check and the write go together under one
  // lock so an older fetch cannot slip its picture in between.
  static std::mutex showing;
  std::lock_guard<std::mutex> hold(showing);
  if (Session().Get(login ? &SessionTexts::loginCaptchaId : &SessionTexts::registrationCaptchaId) !=
      id) {
    return;
  }
  namespace u = sms::session::units;
  model.SetPicture(u::kMain, login ? u::kLoginCaptchaPicture : u::kRegistrationCaptchaPicture,
                   std::move(picture));
  // The text typed for the old picture is wrong for the new one.
  model.SetText(u::kMain, login ? u::kLoginCaptcha : u::kRegistrationCaptcha, "");
}

}  // namespace sms::session
