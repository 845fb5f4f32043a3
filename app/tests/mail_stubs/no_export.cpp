// A library that is not the mail library: it exports no SendEmail.

extern "C" __attribute__((visibility("default"))) int SendMail(int Count) {
    return Count;
}
