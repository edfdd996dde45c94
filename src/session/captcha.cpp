#include "session/captcha.h"

#include "net/connection_request.h"
#include "protocol/api_call.h"
#include "session/units.h"
#include "session/session_state.h"
#include "ui/model.h"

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
  model.SetPicture(units::kMain,
                   login ? units::kLoginCaptchaPicture : units::kRegistrationCaptchaPicture,
                   std::move(picture));
}
