// tests its folder
