// tests Thing.cpp beside its mirror
