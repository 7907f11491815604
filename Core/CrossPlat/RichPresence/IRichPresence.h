/*
 * Stateless interface whose operations all come from an implementation. Asking for a sign-in and
 * learning its outcome are separate calls: PromptForSignIn returns a bool, and
 * GetSignInPromptStatus reports failed, open or signed in.
 */
#pragma once
namespace QZCore {
namespace RichPresence {

// Online presence of the signed-in player.
class IRichPresence {
public:
    enum SignInPromptStatus {
        SIPS_FAILED = 0,
        SIPS_PROMPT_OPEN = 1,
        SIPS_SIGNED_IN = 2,
        SIPS_MAX = 3,
    };
    virtual ~IRichPresence() {}
    virtual void SetContext(int context, int value) = 0;
    virtual void SetIntProperty(int property, int value) = 0;
    virtual bool PromptForSignIn() = 0;
    virtual SignInPromptStatus GetSignInPromptStatus() = 0;
    virtual int GetPlayerAge() = 0;
    virtual bool PlayerSignedIn() = 0;
};

}  // namespace RichPresence
}  // namespace QZCore
