Tarnwick database signature 1
# comment
rsa-sha512 00 ff
