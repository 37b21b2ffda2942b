# The FreeDOS-style zip of BST.COM.
